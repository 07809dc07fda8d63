#!/usr/bin/env bash
# Pictures of the Vandrel window beside the simulated modem, taken on a
# virtual display (Xvfb) after a read, so that they can be renewed at will.
#
#   bash scripts/screenshot.sh            docs/screenshot.png: English, 96 dpi, trace shown;
#                                         docs/screenshot-search.png: the search of a modem at
#                                         another rate, with the window's title bar
#   bash scripts/screenshot.sh --all [DIR]
#       English, Spanish, Russian and Chinese at 96 and 144 dpi, narrow and
#       wide, into DIR (default build-shots/), for a look at every caption
#
# Builds vandrel and vandrel-sim in build-shot/ first; VANDREL_BIN=FOLDER
# takes them from FOLDER instead. Nothing outside the output is kept: the
# data folder is a temporary one.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${VANDREL_SHOT_DISPLAY:-}" ]; then
  # The CJK font that the Debian package recommends draws the Chinese
  # captions, so that they show as a user of the package sees them.
  bash scripts/install-deps.sh xdotool imagemagick x11-utils fonts-wqy-microhei openbox
  if [ -z "${VANDREL_BIN:-}" ]; then
    cmake -S . -B build-shot -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_BUILD_TESTS=OFF >/dev/null
    cmake --build build-shot -j"$(nproc)" --target vandrel vandrel-sim
    VANDREL_BIN=$PWD/build-shot/bin
  fi
  export VANDREL_BIN
  # A screen of its own, large enough for the wide window at 144 dpi; the
  # font settings of the desktop play no part.
  exec env VANDREL_SHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" bash "$0" "$@"
fi

mode=single
out=docs
if [ "${1:-}" = "--all" ]; then
  mode=all
  out=${2:-build-shots}
fi
mkdir -p "$out"

data=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-shot.XXXXXX")
sim_pid=
app_pid=
wm_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT
export XDG_DATA_HOME=$data
folder=$data/Hollin/Tarnfield
mkdir -p "$folder/ports"
# Only the simulated modem is offered: every other number names no device,
# so the machine's own serial ports stay out of the picture.
for n in $(seq 2 50); do ln -sf /nonexistent/tty "$folder/ports/com$n"; done

start_sim() { # baud code
  "$VANDREL_BIN/vandrel-sim" --com 1 --baud-code "$1" --channel C --power 4 --record "$data/record.txt" >/dev/null &
  sim_pid=$!
  for _ in $(seq 100); do [ -L "$folder/ports/com1" ] && [ -e "$folder/ports/com1" ] && break; sleep 0.1; done
}
start_sim 4

# Clicks at a point given in units of the 96-dpi design of the window.
click() { # window scale x y
  xdotool mousemove --window "$1" "$(awk -v s="$2" -v v="$3" 'BEGIN { printf "%d", s * v }')" \
    "$(awk -v s="$2" -v v="$4" 'BEGIN { printf "%d", s * v }')" click 1
}

# The window's picture, cut from the screen.
capture() { # window file
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
  echo "$2"
}

# One start of Vandrel in a language (its number) at a scale: a click on COM1,
# the read, then the pictures named (narrow and/or wide).
shoot() { # language scale narrow-file wide-file
  local language=$1 scale=$2 narrow=$3 wide=$4
  printf '[General]\r\nLanguage=%s\r\nLanguages=10001100001111000\r\n' "$language" >"$folder/Vandrel.ini"
  : >"$data/record.txt"
  QT_SCALE_FACTOR=$scale "$VANDREL_BIN/vandrel" &
  app_pid=$!
  local window
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vandrel v' | head -1)
  sleep 0.5
  # COM1, the only port, fills the group "COM Ports" (27, 96, 142 x 121):
  # its round mark is at the left, halfway down.
  click "$window" "$scale" 42 161
  # The read ends with ATCN after ATPL; its "OK" follows at once.
  for _ in $(seq 300); do
    grep -A100 '^ATPL$' "$data/record.txt" 2>/dev/null | grep -q '^ATCN$' && break
    sleep 0.1
  done
  sleep 0.7
  [ -n "$narrow" ] && capture "$window" "$narrow"
  if [ -n "$wide" ]; then
    # The "Trace" check box (304, 70, 20 x 17) widens the window.
    click "$window" "$scale" 314 78
    sleep 0.7
    capture "$window" "$wide"
  fi
  # "Exit", the first toolbar item: a program that is killed instead leaves
  # the simulated port marked exclusive, and the next start does not offer it.
  click "$window" "$scale" 22 25
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

# The search of a modem that another program left at 1200 baud, caught at
# 38400, with the title bar (drawn by a window manager started for it) that
# names the rate tried.
shoot_search() { # file
  kill "$sim_pid" && wait "$sim_pid" 2>/dev/null || true
  start_sim 0
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
  printf '[General]\r\nLanguage=1\r\nLanguages=10001100001111000\r\n' >"$folder/Vandrel.ini"
  "$VANDREL_BIN/vandrel" &
  app_pid=$!
  local window name
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vandrel v' | head -1)
  sleep 0.5
  click "$window" 1 314 78
  sleep 0.7
  click "$window" 1 42 161
  for _ in $(seq 150); do
    name=$(xdotool getwindowname "$window")
    case "$name" in *"38400 baud"*) break ;; esac
    sleep 0.1
  done
  sleep 0.5
  # The window manager's frame: the window's ancestor just below the root.
  local frame=$window parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  for _ in 1 2 3 4; do
    parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ { print $4 }')
    [ "$parent" = "$root" ] && break
    frame=$parent
  done
  import -window "$frame" "$1"
  echo "$1"
  # The question that follows the search: "No" (its Escape), then Exit.
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name '^Confirm$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdotool key Escape
  sleep 3
  click "$window" 1 22 25
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
  kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null || true
  wm_pid=
}

if [ "$mode" = single ]; then
  shoot 1 1 "" "$out/screenshot.png"
  shoot_search "$out/screenshot-search.png"
  exit 0
fi

for language in en:1 es:5 ru:11 zh:13; do
  for scale in 96:1 144:1.5; do
    shoot "${language#*:}" "${scale#*:}" "$out/${language%%:*}-${scale%%:*}dpi-narrow.png" \
      "$out/${language%%:*}-${scale%%:*}dpi-wide.png"
  done
done
