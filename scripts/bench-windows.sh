#!/usr/bin/env bash
# Start-up of the Windows program under Wine against the floor of any Qt
# Widgets program (bench/floor_app.cpp), both built for Windows: each runs
# until its event loop first idles with its window shown, on a virtual
# display, in a Wine prefix of its own whose server stays up between runs.
# Times from the spawn of the Wine loader until the program's event loop
# idles (the moment it prints), as on Linux, taken in turns: not until the
# exit, as a Qt program's exit under Wine takes a fixed 2 s or so that would
# hide the difference. Prints every start's times, the medians and their
# ratio (target 1.3, as on Linux) and exits non-zero when the ratio misses it.
#
#   bash scripts/bench-windows.sh [runs, default 15] [Windows build folder, default build-windows]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=${2:-build-windows}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ -z "${VANDREL_WINE_DISPLAY:-}" ]; then
  bash scripts/install-deps.sh wine64
  # The two start-up programs are built with the program.
  bash scripts/build-windows.sh "$build" >/dev/null
  exec env VANDREL_WINE_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$@"
fi

qt=$(bash scripts/build-qt-windows.sh | tail -1)
version=$(sed -n 's/^project(Vandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
folder=$build/dist/Vandrel-$version-win64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-wine-bench.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
timeout 180 "$wine" wineboot -i >/dev/null 2>&1
# The server wineboot started lingers a few seconds; a persistent one can
# start only after it has gone.
"$wineserver" -w
"$wineserver" -p

# Both programs from the deployed folder, with the same DLLs and plugins.
cp "$build/bin/vandrel-bench-floor.exe" "$build/bin/vandrel-bench-startup-app.exe" "$folder/"
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"; rm -f "$folder"/vandrel-bench-*.exe' EXIT
one() {
  local start idle
  start=$(date +%s%N)
  (cd "$folder" && timeout 60 "$wine" "$1" >"$work/idle" 2>/dev/null)
  idle=$(tr -d '\r' <"$work/idle" | grep -m1 -x '[0-9]*') || { echo "$1 did not reach its idle event loop" >&2; exit 1; }
  echo $(((idle - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One of each first, unmeasured: Wine's first start of a program fills caches.
one vandrel-bench-floor.exe >/dev/null
one vandrel-bench-startup-app.exe >/dev/null
floor=()
program=()
for _ in $(seq "$runs"); do
  floor+=("$(one vandrel-bench-floor.exe)")
  program+=("$(one vandrel-bench-startup-app.exe)")
done
echo "floor ms:   ${floor[*]}"
echo "program ms: ${program[*]}"
f=$(printf '%s\n' "${floor[@]}" | median)
p=$(printf '%s\n' "${program[@]}" | median)
ratio=$(awk -v p="$p" -v f="$f" 'BEGIN { printf "%.2f", p / f }')
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.3) ? "pass" : "FAIL" }')
echo "windows-startup-ratio $ratio ratio <=1.3 $verdict (program $p ms, floor $f ms, medians of $runs under Wine)"
[ "$verdict" = pass ]
