# Writes the version-control part of the build information into OUTPUT.
# Run at every build, so the About box names the commit that was built; the
# file is rewritten only when that changes, which keeps rebuilds incremental.
execute_process(COMMAND git rev-parse --abbrev-ref HEAD
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE branch
                RESULT_VARIABLE branch_result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git rev-parse --short HEAD
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE commit
                RESULT_VARIABLE commit_result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(branch_result EQUAL 0 AND commit_result EQUAL 0)
  set(OXA_VCS_INFO "${branch} ${commit}")
else()
  set(OXA_VCS_INFO "not built from a version-control checkout")
endif()
file(WRITE ${OUTPUT}.tmp "#define OXA_VCS_INFO \"${OXA_VCS_INFO}\"\n")
configure_file(${OUTPUT}.tmp ${OUTPUT} COPYONLY)
