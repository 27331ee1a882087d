#!/usr/bin/env bash
# Builds the fuzz targets (clang, in build/fuzz-tree) and runs each for a
# longer time than the test command does: scripts/fuzz.sh [seconds] [target...]
# (default 300 seconds each, every target). New inputs gather in
# build/fuzz-work/<target>, failing ones in build/fuzz-findings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
seconds=${1:-300}
shift || true
"$top/scripts/setup-deps.sh" test
cmake -S "$top" -B "$build" -DOXA_FUZZ_SECONDS="$seconds" > /dev/null
cmake --build "$build" --target fuzz-tree
if [ $# -eq 0 ]; then
  tests="^fuzz_"
else
  tests="^fuzz_($(IFS='|'; echo "$*"))\$"
fi
cd "$build"
status=0
ctest --output-on-failure -R "$tests" || status=$?
# The test command keeps its short runs.
cmake -S "$top" -B "$build" -DOXA_FUZZ_SECONDS=5 > /dev/null
exit $status
