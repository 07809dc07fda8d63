#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/build-windows.sh) and
# tests them under Wine, headless (Xvfb), in a Wine prefix of its own that is
# removed afterwards (Debian 12, as root):
#   1. every QtTest program of the Windows build through CTest under wine64:
#      the window, the link, the files, the languages, the help, and the
#      Win32 platform functions against Wine itself (tests/win: the data
#      folder, the version resource and its reader, the manifest, the port
#      test, the first-start language in seven locales, ...);
#   2. against vandrel-sim (built for Linux) mapped to COM1 of the prefix:
#      the Win32 serial line (command mode, a query, a speed change and back,
#      the modem going away), and the window end to end: it finds the modem
#      at 19200 and at 9600, and a Save of the power level reaches the
#      simulator's state file;
#   3. vandrel-cli.exe from the deployed folder against the simulated modem
#      on COM1: a read at 9600 and a write that it verifies;
#      the deployed vandrel.exe from its own folder (no other DLLs reachable):
#      its window's title comes from the version resource, and Vandrel.ini is
#      written to Wine's ProgramData\Hollin\Tarnfield\ when it is closed;
#   4. the installer, installing and uninstalling silently; DataFolder stays.
# Lists the checks that skipped, with their reasons, and ends with
# "N passed, N failed"; exits non-zero on any failure.
#
#   bash scripts/test-windows.sh [Windows build folder, default build-windows] [Linux build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
absolute() { case $1 in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }
build=$(absolute "${1:-build-windows}")
linux_build=$(absolute "${2:-build}")

if [ -z "${VANDREL_WINE_DISPLAY:-}" ]; then
  bash scripts/install-deps.sh wine64 xdotool
  bash scripts/build-windows.sh "$build"
  if [ ! -x "$linux_build/bin/vandrel-sim" ]; then
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$linux_build" -j"$(nproc)" --target vandrel-sim
  fi
  # Everything below on a virtual display of its own.
  exec env VANDREL_WINE_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$build" "$linux_build"
fi

qt=$(bash scripts/build-qt-windows.sh | tail -1)
version=$(sed -n 's/^project(Vandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
folder=$build/dist/Vandrel-$version-win64
sim=$linux_build/bin/vandrel-sim
tests=$build/tests/bin

# Debian's wine64 package has its loader only under /usr/lib/wine; the wine
# package would add a wrapper on PATH.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver64 || command -v wineserver)

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wine.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: their install dialogs would wait for a click.
export WINEDLLOVERRIDES="mscoree,mshtml="
sim_pid=
watcher=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
pass() { echo "PASS $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }

echo "== preparing a Wine prefix"
timeout 180 "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
# COM1 is the simulator's port: the link it makes in its data folder. Wine
# reads its port map when the server starts (otherwise COM1 is /dev/ttyS0).
sim_home=$work/sim
com1=$sim_home/Hollin/Tarnfield/ports/com1
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$com1" /f >/dev/null 2>&1
"$wineserver" -w
# A server of our own, its output apart: when the simulator's side of the
# pseudo-terminal closes, Wine's server lists its objects on its error output.
"$wineserver" -p >"$work/wineserver.log" 2>&1 || true

winpath() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }

echo "== the Windows build's tests under Wine"
# Qt's DLLs and plugins from the Qt build, the MinGW-w64 runtime from the
# cross compiler.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="$(winpath "$qt/bin");$(winpath "$runtime");$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$(winpath "$qt/plugins")
# Every QtTest program of the Windows build runs here; none is set aside.
# One at a time: under Wine the window tests draw on the one virtual display
# (Qt's offscreen platform has no fonts on Windows), where windows of tests
# run side by side take each other's activation and focus (and two runs side
# by side here left the first test of each hanging until its time-out).
if ctest --test-dir "$build" --output-on-failure -j1 >"$work/ctest.log" 2>&1; then
  pass "QtTest programs ($(grep -o 'tests failed out of [0-9]*' "$work/ctest.log" | tail -1 | grep -o '[0-9]*$') of them)"
else
  cat "$work/ctest.log"
  fail "QtTest programs"
fi

# Starts the simulator as COM1 with the options given; waits for its ready line.
start_sim() {
  rm -f "$work/sim.out"
  XDG_DATA_HOME=$sim_home "$sim" --com 1 "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do
    grep -q '^COM1 ' "$work/sim.out" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$work/sim.out"
  return 1
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

echo "== the serial line over Win32 against the simulated modem on COM1"
# The test asks for the modem to go away by making this file.
stop_file=$work/stop-sim
if start_sim --baud-code 4 --guard-ms 100; then
  (while [ ! -e "$stop_file" ] && kill -0 "$sim_pid" 2>/dev/null; do sleep 0.1; done; kill "$sim_pid" 2>/dev/null) &
  watcher=$!
  if VANDREL_SIM_PORT='\\.\COM1' VANDREL_SIM_STOP_FILE=$(winpath "$stop_file") timeout 60 \
    "$wine" "$tests/test_win_serial_line.exe" exchangeWithModem >"$work/serial.log" 2>&1; then
    pass "command mode, a query, a speed change and back, and the modem going away"
  else
    tr -d '\r' <"$work/serial.log"
    fail "command mode, a query, a speed change and back, and the modem going away"
  fi
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  watcher=
else
  fail "the simulated modem did not start"
fi
stop_sim

echo "== end to end: the window against the simulated modem on COM1"
e2e() {
  env VANDREL_E2E_BAUD="$1" ${2:+VANDREL_E2E_SAVE_POWER=$2} timeout 120 "$wine" \
    "$tests/test_wine_end_to_end.exe" >"$work/e2e.log" 2>&1
}
rm -f "$work/modem.ini"
if start_sim --guard-ms 300 --state "$work/modem.ini" --baud-code 4 --power 4 && e2e 19200 1 &&
  grep -q '^PL=1' "$work/modem.ini"; then
  pass "modem found at 19200, power level 1 saved into the modem"
else
  tr -d '\r' <"$work/e2e.log"
  fail "modem found at 19200, power level 1 saved into the modem"
fi
stop_sim
rm -f "$work/modem.ini"
if start_sim --guard-ms 300 --state "$work/modem.ini" && e2e 9600; then
  pass "modem found at 9600"
else
  tr -d '\r' <"$work/e2e.log"
  fail "modem found at 9600"
fi
stop_sim

echo "== the command line against the simulated modem on COM1, from the deployed folder"
cli() { (unset WINEPATH QT_PLUGIN_PATH; cd "$folder" && timeout 90 "$wine" vandrel-cli.exe "$@") 2>>"$work/cli.log" | tr -d '\r'; }
rm -f "$work/modem.ini"
if start_sim --guard-ms 300 --state "$work/modem.ini" --baud-code 3 --power 3 &&
  cli read COM1 --json | grep -q '"baud":9600.*"power":3' && cli write COM1 --power 1 --baud 19200 >/dev/null &&
  grep -q '^PL=1' "$work/modem.ini" && grep -q '^BD=4' "$work/modem.ini"; then
  pass "vandrel-cli.exe reads COM1 at 9600, writes and verifies power level 1 at 19200"
else
  tr -d '\r' <"$work/cli.log" | tail -20
  fail "vandrel-cli.exe reads COM1 at 9600, writes and verifies power level 1 at 19200"
fi
stop_sim

echo "== the deployed program, from its own folder"
data=$WINEPREFIX/drive_c/ProgramData/Hollin/Tarnfield
rm -f "$data/Vandrel.ini"
title="Vandrel v $version"
(unset WINEPATH QT_PLUGIN_PATH; cd "$folder" && exec "$wine" vandrel.exe) >"$work/vandrel.log" 2>&1 &
program=$!
if timeout 90 bash -c "until xdotool search --name '^$title\$' >/dev/null 2>&1; do sleep 0.5; done"; then
  pass "vandrel.exe shows the title \"$title\""
else
  xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | head -20 || true
  fail "vandrel.exe shows the title \"$title\""
fi
# A normal close (WM_CLOSE to its window), as a user's.
"$wine" taskkill /im vandrel.exe >/dev/null 2>&1 || true
if timeout 60 tail --pid="$program" -f /dev/null && [ -f "$data/Vandrel.ini" ] &&
  tr -d '\r' <"$data/Vandrel.ini" | grep -q '^Language=[0-9]'; then
  pass "Vandrel.ini written to ProgramData\\Hollin\\Tarnfield at close"
else
  kill "$program" 2>/dev/null || true
  tr -d '\r' <"$work/vandrel.log" | tail -20
  fail "Vandrel.ini written to ProgramData\\Hollin\\Tarnfield at close"
fi

echo "== the installer, silently"
installed="$WINEPREFIX/drive_c/Program Files/Vandrel"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vandrel.lnk"
timeout 180 "$wine" "$build/dist/Vandrel-$version-win64-setup.exe" /S >/dev/null 2>&1 || true
if [ -f "$installed/vandrel.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] && [ -f "$menu" ]; then
  pass "installed into Program Files, with a Start-menu entry"
else
  fail "installed into Program Files, with a Start-menu entry"
fi
timeout 180 "$wine" 'C:\Program Files\Vandrel\Uninstall.exe' /S >/dev/null 2>&1 || true
# The uninstaller goes on from a copy of itself in the temporary folder.
if timeout 120 bash -c "while [ -e '$installed' ]; do sleep 0.5; done" && [ ! -e "$menu" ] && [ -f "$data/Vandrel.ini" ]; then
  pass "uninstalled; DataFolder left alone"
else
  ls -R "$installed" 2>/dev/null | head -20 || true
  fail "uninstalled; DataFolder left alone"
fi

bash scripts/skipped-checks.sh "$build"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
