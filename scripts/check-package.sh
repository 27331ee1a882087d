#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it: its contents, its
# declared run-time dependencies, the desktop entry and the manual pages; then
# unpacks it into a throw-away root and starts the installed programs from there.
#
#   scripts/check-package.sh [--no-build]
#
# Without --no-build it first sets up and builds the tree (scripts/build.sh);
# CTest runs it with --no-build, after the build. The package is made in a
# temporary folder; nothing is installed on this machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OXA_BUILD_DIR:-$top/build}
[ "${1:-}" = --no-build ] || "$top/scripts/build.sh" test

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }

app=usr/lib/oxadesk
programs=(oxadesk modemsim modemcat modembridge)

step "Building the package"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/oxadesk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one oxadesk_*.deb, got: ${debs[*]}"
deb=${debs[0]}
echo "$(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --info "$deb"

step "Contents"
dpkg-deb --contents "$deb" | tee "$work/contents.txt"
root=$work/root
dpkg -x "$deb" "$root"
has() { [ -e "$root/$1" ] || [ -L "$root/$1" ] || fail "not in the package: /$1"; }
for program in "${programs[@]}"; do
  has "$app/$program"
  [ "$(readlink "$root/usr/bin/$program")" = "../lib/oxadesk/$program" ] \
    || fail "/usr/bin/$program is not a link to /$app/$program"
  has "usr/share/man/man1/$program.1.gz"
done
has "$app/libmodemcore.so"
has "$app/libmodemservice.so"
has "$app/libmodemmqtt.so"
has usr/share/doc/oxadesk/examples/modembridge.service
has "$app/services"
for folder in manual-html doc-html gsweep-html; do has "$app/$folder/index.html"; done
# Every plug-in the build made is packaged, whatever its name.
for plugin in "$build"/bin/services/*.so; do
  [ -e "$plugin" ] || continue
  has "$app/services/$(basename "$plugin")"
done
has usr/share/applications/oxadesk.desktop
has usr/share/oxadesk/wireshark/oxadesk-link.lua
has usr/share/doc/oxadesk/copyright
has usr/share/doc/oxadesk/changelog.gz
for size in 16 22 24 32 48 64 128 256; do
  icon=usr/share/icons/hicolor/${size}x${size}/apps/oxadesk.png
  has "$icon"
  identify -format '%wx%h' "$root/$icon" | grep -qx "${size}x${size}" || fail "$icon is not ${size}x${size}"
done
# Nothing of the build tree leaks in: no tests, benchmarks or test plug-ins.
if grep -E '/(tst_|bench_)|testbin|fakeservice' "$work/contents.txt"; then
  fail "test files in the package"
fi

step "Run-time dependencies"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
declared=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
# Every library a packaged binary needs directly is either in the package or
# comes from a package named in Depends.
owner() {
  local path=$1 alt
  case $path in /usr/*) alt=${path#/usr} ;; *) alt=/usr$path ;; esac
  { dpkg -S "$path" 2>/dev/null || dpkg -S "$alt" 2>/dev/null; } | head -1 | cut -d: -f1
}
while IFS= read -r elf; do
  ldd "$elf" >"$work/ldd.txt" 2>&1 || fail "ldd $elf"
  grep -q 'not found' "$work/ldd.txt" && { cat "$work/ldd.txt"; fail "$elf: library not found"; }
  for needed in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v n="$needed" '$1 == n { print $3 }' "$work/ldd.txt")
    [ -n "$path" ] || fail "$elf: $needed not resolved"
    case $path in "$root"/*) continue ;; esac
    package=$(owner "$path")
    [ -n "$package" ] || fail "$elf: no package owns $path"
    grep -qxF "$package" <<<"$declared" || fail "$elf needs $needed from $package, not in Depends"
  done
done < <(find "$root" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
# Our own libraries come from the installed folder, not from the build tree.
# grep reads to the end: quitting at the first match would stop ldd with
# SIGPIPE, which pipefail counts as a failure.
ldd "$root/$app/oxadesk" | grep "libmodemcore.so => $root/$app/libmodemcore.so" >/dev/null \
  || fail "the installed oxadesk does not use the installed libmodemcore.so"
echo "every library needed is packaged or declared"

step "Desktop entry"
desktop=$root/usr/share/applications/oxadesk.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -L "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not in /usr/bin"
grep -qx 'Icon=oxadesk' "$desktop" || fail "Icon is not oxadesk"
echo "valid; Exec=$exec_program"

step "Manual pages"
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $program: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "man $program has no $section"
  done
  grep -q -- "--version" <<<"$text" || fail "man $program does not name --version"
  echo "$program.1: renders without warnings"
done
oxadesk_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/oxadesk.1.gz" | col -b)
grep -q '~/.config/Halvane/T4R OXA.conf' <<<"$oxadesk_page" || fail "man oxadesk does not name the settings store"

step "Installed programs, started from the throw-away root"
bin=$root/usr/bin
# Qt's runtime folder too, which it would otherwise make in /tmp and leave there.
mkdir -m 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
version=$(dpkg-deb --field "$deb" Version)
for program in "${programs[@]}"; do
  out=$("$bin/$program" --version) || fail "$program --version exits with $?"
  [ "$(head -1 <<<"$out")" = "$program $version" ] || fail "$program --version: $out"
  # The very build identity of the programs in the build tree.
  [ "$out" = "$("$build/bin/$program" --version)" ] || fail "$program --version differs from the build's"
  echo "$out" | head -2 | paste -sd' '
done

help=$("$bin/oxadesk" -h) || fail "oxadesk -h exits with $?"
[[ "$help" == "Usage: oxadesk "* ]] || fail "oxadesk -h prints: $help"
echo "oxadesk -h: ok"

"$bin/modemcat" --help >"$work/help.txt" || fail "modemcat --help exits with $?"
grep -q modemcat "$work/help.txt" || fail "modemcat --help prints: $(cat "$work/help.txt")"
echo "modemcat --help: ok"

# The program started through its link still finds its services folder beside
# the real executable: a test plug-in dropped there is loaded, as is every
# packaged one.
services=$root/$app/services
cp "$build"/testbin/services/fakeservice.so "$services/" 2>/dev/null \
  || fail "build the test plug-ins first (target oxa_fake_plugins)"
expected=$(find "$services" -name '*.so' | wc -l)
log=$work/oxadesk.log
touch "$log"
"$bin/oxadesk" -l "$log" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ "$(grep -c 'Found service!' "$log")" -ge "$expected" ] && break
  sleep 0.1
done
kill "${pids[-1]}"
found=$(grep -c 'Found service!' "$log" || true)
[ "$found" -eq "$expected" ] || { cat "$log"; fail "oxadesk loaded $found of $expected plug-ins"; }
echo "oxadesk: $found plug-in(s) loaded from /$app/services"

# modemsim runs from the root; the installed modemcat carries a line across.
sim_out=$work/modemsim.txt
"$bin/modemsim" --listen 127.0.0.1:0 >"$sim_out" 2>&1 &
sim=$!
pids+=($sim)
for _ in $(seq 100); do
  [ "$(grep -c '^node ' "$sim_out")" -ge 2 ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$sim_out"; fail "modemsim ended"; }
  sleep 0.1
done
cat "$sim_out"
port=$(sed -n 's/^node 1: .*tcp 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$sim_out")
[ -n "$port" ] || fail "modemsim did not say where node 1 listens"
echo "hello from the installed modemcat" | "$bin/modemcat" --timeout 20 tcp "127.0.0.1:$port" \
  || fail "modemcat through modemsim exits with $?"
kill -0 "$sim" 2>/dev/null || fail "modemsim ended early"
kill -TERM "$sim"
status=0
wait "$sim" || status=$?
[ "$status" -eq 0 ] || fail "modemsim exits with $status after SIGTERM"
echo "modemsim: served modemcat, ended with 0 on SIGTERM"

echo
echo "check-package: all checks passed"
