#!/usr/bin/env bash
# Sets up, builds and starts the program with two simulated modems (TCP
# 127.0.0.1, ports 9200 and 9201); the simulator stops when the program ends.
#
# The program runs on a settings store of its own below the build folder,
# never the user's: the first run opens node 1 in the modem configurator with
# its USBL tracking window and node 2 in a second configurator; later runs
# bring the windows back as they were left. OXA_RUN_NO_BUILD=1 skips the
# set-up and build (the tests use it on a tree they have built).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
[ -n "${OXA_RUN_NO_BUILD:-}" ] || "$top/scripts/build.sh" run

config=$build/run-settings
store="$config/Halvane/T4R OXA.conf"
if [ ! -e "$store" ]; then
    mkdir -p "$(dirname "$store")"
    ( umask 077; cat > "$store" ) <<'STORE'
[General]
config_version=1.1
pos=@Point(0 0)
size=@Size(1270 770)

[__last_layout]
services\1\name=Modem configurator
services\1\interface=tcp
services\1\address=127.0.0.1:9200
services\1\pos=@Point(0 0)
services\1\size=@Size(670 360)
services\1\USBLTracking=true
services\1\USBLTracking_pos=@Point(670 0)
services\1\USBLTracking_size=@Size(575 705)
services\2\name=Modem configurator
services\2\interface=tcp
services\2\address=127.0.0.1:9201
services\2\pos=@Point(0 360)
services\2\size=@Size(670 345)
services\size=2

[history]
last_service=Modem configurator
last_tab=0
tcp\names=127.0.0.1
tcp\ports=9201, 9200
STORE
fi

"$build/bin/modemsim" --nodes 2 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
XDG_CONFIG_HOME=$config "$build/bin/oxadesk" "$@"
