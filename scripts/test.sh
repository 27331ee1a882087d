#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" test
# The fuzz targets build with clang in a tree of their own (build/fuzz-tree).
cmake --build "$build" --target fuzz-tree
cd "$build"
ctest --output-on-failure -j2 "$@"
