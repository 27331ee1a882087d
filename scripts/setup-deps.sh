#!/usr/bin/env bash
# Installs the Debian packages of one set:
#   run   what building and running the program, its plug-ins and modemsim need
#   test  the run set and what the tests, benchmarks and package check need
# Does nothing when they are all present; needs root (or sudo) otherwise.
#
# No package of either set may leave a service running or enabled that was not
# there before: while apt-get works, a policy-rc.d refuses every service start
# (unless the machine has its own), and an SSH server installed here for the
# tests' own sshd is disabled for the next boot as well.
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5serialport5-dev
  libqwt-qt5-dev
  libssh-dev
  libgps-dev
  libmosquitto-dev
  fonts-dejavu-core
)
test_packages=(
  git
  libbenchmark-dev
  clang libclang-rt-14-dev
  socat openssh-server openssh-client
  imagemagick
  dpkg-dev file desktop-file-utils man-db
  xvfb xdotool
  tshark
  gpsd gpsd-clients gpsbabel
  mosquitto mosquitto-clients
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Left by oxadesk scripts/setup-deps.sh while it installs; removed after.\nexit 101\n' \
    | as_root tee "$policy" >/dev/null
  as_root chmod 755 "$policy"
  trap 'as_root rm -f "$policy"' EXIT
fi

echo "Installing: ${missing[*]}"
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Turns a service that a package just enabled off for the next boot: its
# System V links and its systemd units (systemctl edits the unit links even
# where systemd is not running); a later upgrade of the package keeps them off.
keep_off() {
  local sysv=$1; shift
  [ -e "/etc/init.d/$sysv" ] && as_root update-rc.d "$sysv" disable >/dev/null
  if command -v systemctl >/dev/null; then
    as_root systemctl disable "$@" >/dev/null 2>&1 || true
  fi
}

for p in "${missing[@]}"; do
  case "$p" in
    openssh-server)
      keep_off ssh ssh.service
      echo "openssh-server installed with its service disabled (the tests run their own sshd)" ;;
    mosquitto)
      keep_off mosquitto mosquitto.service
      echo "mosquitto installed with its service disabled (the tests run their own broker)" ;;
    gpsd)
      keep_off gpsd gpsd.socket gpsd.service
      # Plugging in a USB receiver would start the daemon through udev otherwise.
      as_root sed -i 's/^USBAUTO=.*/USBAUTO="false"/' /etc/default/gpsd
      echo "gpsd installed with its service and USB hot-plug off (the tests run their own)" ;;
  esac
done
