#!/usr/bin/env bash
# Builds the Windows side of Vandrel (win/: the Win32 platform functions and
# the program's resources, without Qt) with MinGW-w64 and runs its tests under
# Wine: headless, in a Wine prefix of its own that is removed afterwards.
# Ends with "N passed, N failed"; exits non-zero on any failure.
#
# Given the simulated modem (vandrel-sim, built for Linux), it also exchanges
# commands with it over the Win32 serial line, the simulator mapped to COM1.
#
#   bash scripts/test-windows.sh [build folder, default build-win] [path of vandrel-sim]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
sim=${2:-}

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 locales

echo "== building the Windows tests in $build"
cmake -S win -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
bin=$build/bin

# Debian's wine64 package has its loader only under /usr/lib/wine; the wine
# package would add a wrapper on PATH.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver64 || command -v wineserver)

# Wine takes the thread locale from LANG, but only for a locale that the C
# library knows. They are compiled once into the build folder and found
# through LOCPATH, so nothing of the system's locales changes.
test_locales=(es_ES fr_FR it_IT nl_NL nb_NO de_DE en_GB)
locales=$PWD/$build/locales
mkdir -p "$locales"
for l in "${test_locales[@]}"; do
  if [ ! -d "$locales/$l.UTF-8" ]; then
    # localedef exits 1 for mere warnings; the folder tells whether it worked.
    localedef -i "$l" -f UTF-8 "$locales/$l.UTF-8" || [ -d "$locales/$l.UTF-8" ]
  fi
done

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wine.XXXXXX")
export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: their install dialogs would wait for a click.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

echo "== preparing a Wine prefix"
timeout 120 "$wine" wineboot -i >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }

passed=0
failed=0
# Runs one test process under Wine with the locale $1 and the arguments after
# it, and adds its closing line to the totals. A process that ends without
# one (crash, hang) counts as one failure.
run() {
  local locale=$1
  shift
  local output status=0
  output=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LOCPATH="$locales" LANG="$locale.UTF-8" \
    timeout 60 "$wine" "$bin/vandrel_win_tests.exe" "$@" 2>&1 | tr -d '\r') || status=$?
  printf '%s\n' "$output" | grep -v -E '^[0-9]+ passed, [0-9]+ failed$' || true
  local closing
  closing=$(printf '%s\n' "$output" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -1)
  if [ -z "$closing" ]; then
    echo "FAIL $* (LANG=$locale.UTF-8): ended without a result, exit status $status"
    failed=$((failed + 1))
    return
  fi
  read -r p _ f _ <<<"$closing"
  passed=$((passed + p))
  failed=$((failed + f))
  if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then
    echo "FAIL $* (LANG=$locale.UTF-8): exit status $status"
    failed=$((failed + 1))
  fi
}

echo "== Win32 platform functions and resources under Wine"
run en_GB
echo "== first-start language from the thread locale"
for l in "${test_locales[@]}"; do
  printf '%s: ' "$l"
  run "$l" thread_locale --locale "$l"
done

if [ -n "$sim" ]; then
  echo "== the serial line over Win32 against the simulated modem on COM1"
  # COM1 is the link the simulator makes in its data folder; Wine reads its
  # port map when its server starts.
  sim_home=$WINEPREFIX/sim-home
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$sim_home/Hollin/Tarnfield/ports/com1" /f >/dev/null 2>&1
  "$wineserver" -w
  # A server of our own, its output apart: when the simulator's side of the
  # pseudo-terminal closes, Wine's server lists its objects on its error output.
  "$wineserver" -p >"$build/wineserver.log" 2>&1
  stop_file=$WINEPREFIX/stop-sim
  rm -f "$stop_file"
  XDG_DATA_HOME=$sim_home "$sim" --com 1 --baud-code 4 --guard-ms 100 >"$build/sim.log" 2>&1 &
  sim_pid=$!
  # The test asks for the modem to go away by making this file.
  (while [ ! -e "$stop_file" ] && kill -0 "$sim_pid" 2>/dev/null; do sleep 0.1; done; kill "$sim_pid" 2>/dev/null) &
  watcher=$!
  for _ in $(seq 50); do
    grep -q '^COM1 ' "$build/sim.log" 2>/dev/null && break
    sleep 0.1
  done
  run en_GB serial_line_exchange --port '\\.\COM1' --stop-file "$("$wine" winepath -w "$stop_file" 2>/dev/null | tr -d '\r')"
  kill "$sim_pid" "$watcher" 2>/dev/null || true
  wait "$sim_pid" "$watcher" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
