#!/usr/bin/env bash
# Sets up, builds and starts the program with four simulated modems (TCP
# 127.0.0.1, ports 9200 to 9203); the simulator stops when the program ends.
#
# The program runs on a settings store of its own below the build folder,
# never the user's: the first run opens node 1 in the modem configurator with
# its USBL tracking window and node 2 in a second configurator, and leaves
# nodes 3 and 4 free for the data terminals the README suggests; later runs
# bring the windows back as they were left. The first layout
# (first-run.conf) is drawn for a 1366 x 768 screen, the second configurator
# in front of the first; the program fits it to smaller ones. OXA_RUN_NO_BUILD=1 skips the
# set-up and build (the tests use it on a tree they have built).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
[ -n "${OXA_RUN_NO_BUILD:-}" ] || "$top/scripts/build.sh" run

config=$build/run-settings
store="$config/Halvane/T4R OXA.conf"
if [ ! -e "$store" ]; then
    mkdir -p "$(dirname "$store")"
    ( umask 077; cp "$top/scripts/first-run.conf" "$store" )
fi

"$build/bin/modemsim" --nodes 4 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
XDG_CONFIG_HOME=$config "$build/bin/oxadesk" "$@"
