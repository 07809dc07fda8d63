#!/usr/bin/env bash
# The window as a screen reader and a window manager meet it, for real: Vandrel
# on a virtual display (Xvfb, 1280 x 1024) under a window manager (Openbox),
# with the AT-SPI bus of the desktop's assistive technology, at 100 % and at
# 200 %. It prints the accessible tree as AT-SPI hands it on, and checks:
#
# - the window is a frame named by its title, the radio items are radio
#   buttons, the trace is a named text area, every control has a name;
# - the whole window, frame included (as the window manager tells it), lies
#   inside the screen and is 370 units wide at start, 594 once "Trace" is
#   ticked (through AT-SPI, as a screen reader user would), 370 again after.
#
#   bash scripts/check-accessibility.sh          builds vandrel in build-a11y/
#   VANDREL_BIN=build/bin bash scripts/check-accessibility.sh
#
# Not part of CI: it needs a display server, a window manager and the AT-SPI
# bus, which this script installs (Debian packages) when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${VANDREL_A11Y_DISPLAY:-}" ]; then
  bash scripts/install-deps.sh xvfb xauth openbox at-spi2-core python3-pyatspi dbus-x11 x11-utils xdotool
  if [ -z "${VANDREL_BIN:-}" ]; then
    cmake -S . -B build-a11y -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_BUILD_TESTS=OFF >/dev/null
    cmake --build build-a11y -j"$(nproc)" --target vandrel vandrel-sim
    VANDREL_BIN=$PWD/build-a11y/bin
  fi
  VANDREL_BIN=$(cd "$VANDREL_BIN" && pwd)
  export VANDREL_BIN
  exec env VANDREL_A11Y_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    dbus-run-session -- bash "$0" "$@"
fi

data=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-a11y.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$data"
}
trap cleanup EXIT

/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

export XDG_DATA_HOME=$data
folder=$data/Hollin/Tarnfield
mkdir -p "$folder/ports"
for n in $(seq 2 50); do ln -sf /nonexistent/tty "$folder/ports/com$n"; done
"$VANDREL_BIN/vandrel-sim" --com 1 --baud-code 4 --channel C --power 4 >/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -e "$folder/ports/com1" ] && break; sleep 0.1; done

failed=0
for scale in 1 2; do
  echo "== at ${scale}00 %"
  QT_SCALE_FACTOR=$scale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$VANDREL_BIN/vandrel" &
  app=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Vandrel' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "FAIL: no window"
    failed=1
    kill "$app"
    continue
  fi
  sleep 1
  /usr/bin/python3 - "$window" "$scale" <<'PY' || failed=1
import subprocess, sys, time
import pyatspi

window, scale = sys.argv[1], int(sys.argv[2])
failures = []

def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)

def whole_window():
    """The window's frame on the screen, as the window manager tells it."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    value = lambda key: int(next(l for l in info.splitlines() if key in l).split(":")[1])
    x, y = value("Absolute upper-left X"), value("Absolute upper-left Y")
    w, h = value("Width"), value("Height")
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True,
                             text=True).stdout
    left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
    return x - left, y - top, w + left + right, h + top + bottom, (left, right, top, bottom)

app = None
for _ in range(50):
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name.lower() == "vandrel"), None)
    if app and app.childCount:
        break
    time.sleep(0.1)
check(app is not None, "the application is on the AT-SPI bus")
if app is None:
    sys.exit(1)

nodes = []
def walk(node, depth):
    role = node.getRoleName()
    states = node.getState()
    nodes.append((node, role, depth))
    marks = [n for s, n in ((pyatspi.STATE_CHECKED, "checked"), (pyatspi.STATE_FOCUSED, "focused"),
                            (pyatspi.STATE_FOCUSABLE, "focusable"), (pyatspi.STATE_SHOWING, "showing"))
             if states.contains(s)]
    print("  " * depth + f"{role}: \"{node.name}\"  [{', '.join(marks)}]")
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)
walk(app, 0)

frames = [n for n, r, d in nodes if d == 1]
check(len(frames) == 1 and frames[0].getRoleName() == "frame" and frames[0].name.startswith("Vandrel v"),
      "the window is a frame named by its title")
radios = [n for n, r, _ in nodes if r == "radio button"]
check(len(radios) >= 2 + 5 + 12 + 1, f"{len(radios)} radio buttons (ports, baud rates, power levels, channels)")
check(all(n.name == "Trace" for n, r, _ in nodes if r == "check box"), "the one check box is \"Trace\"")
texts = [n for n, r, _ in nodes if r == "text"]
check(len(texts) == 1 and texts[0].name == "Trace of commands and replies", "the trace is a named text area")
nameless = [f"{r} at depth {d}" for n, r, d in nodes
            if r not in ("filler", "application") and n.getState().contains(pyatspi.STATE_SHOWING)
            and not n.name.strip()]
check(not nameless, "every control has a name" + (": missing on " + ", ".join(nameless) if nameless else ""))
check(not any(r == "filler" and d == 1 for n, r, d in nodes), "no filler in place of the window")

# The trace's left edge, in pixels from the client area's (Qt tells it in
# its device-independent pixels).
memo = next(n for n, r, _ in nodes if r == "text")
trace_left = memo.queryComponent().getPosition(pyatspi.WINDOW_COORDS)[0] * scale

def width_is(units, what):
    time.sleep(0.8)
    x, y, w, h, frame = whole_window()
    print(f"     whole window {w}x{h}+{x}+{y}, frame (left, right, top, bottom) {frame}, trace at {trace_left}")
    expected = units * scale
    if units == 370:
        # A frame thinner than the design's 16 units leaves the client area
        # no wider than up to the trace.
        expected = min(expected, trace_left + frame[0] + frame[1])
        check(w - frame[0] - frame[1] <= trace_left, f"{what}: no part of the trace in the window")
    check(w == expected, f"{what}: the whole window is {units} units wide ({expected} pixels), it is {w}")
    check(x >= 0 and y >= 0 and x + w <= 1280 and y + h <= 1024, f"{what}: the whole window lies on the screen")
    return x, y, w, h

x, y, w, h = width_is(370, "at start")
check(abs(x + w / 2 - 640) <= 2, "at start: centred across the screen")
box = next(n for n, r, _ in nodes if r == "check box")
actions = box.queryAction()
names = [actions.getName(i) for i in range(actions.nActions)]
toggle = next((i for i, n in enumerate(names) if n.lower() in ("toggle", "press")), 0)
print(f"     the check box's actions: {names}, using {names[toggle] if names else None}")
actions.doAction(toggle)
width_is(594, "\"Trace\" ticked")
actions.doAction(toggle)
width_is(370, "\"Trace\" unticked")
sys.exit(1 if failures else 0)
PY
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
done
exit $failed
