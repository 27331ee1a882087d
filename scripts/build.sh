#!/usr/bin/env bash
# Installs what is missing, configures and builds into ./build (or $OXA_BUILD_DIR).
#   scripts/build.sh run    the program, its plug-ins, modemsim and modemcat
#   scripts/build.sh test   all that, the tests and the benchmarks (the default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
set_name=${1:-test}
"$top/scripts/setup-deps.sh" "$set_name"
testing=ON
[ "$set_name" = run ] && testing=OFF
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$testing
cmake --build "$build" -j2
