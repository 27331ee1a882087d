#!/bin/sh
# Soak of the modem driver, modemcat and modemsim under link faults (not part
# of the test suite; takes as long as asked):
#   scripts/soak.sh [--minutes M] [--bitrate BPS] [--seed S] [--cut-every BYTES]
# Builds the two tools into build/ first.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j2 --target modemsim modemcat >/dev/null
exec python3 "$root/scripts/soak.py" --bin "$root/build/bin" "$@"
