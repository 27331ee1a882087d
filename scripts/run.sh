#!/usr/bin/env bash
# Sets up, builds and starts the program, with two simulated modems to
# connect to (TCP 127.0.0.1, ports 9200 and 9201); the simulator stops when
# the program ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
"$build/bin/modemsim" --nodes 2 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
"$build/bin/oxadesk" "$@"
