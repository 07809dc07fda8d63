#!/usr/bin/env bash
# Installs what is missing, builds Vandrel and starts it beside the simulated
# modem on COM1, so the program's main job can be seen without hardware.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target vandrel Vandrel_Help vandrel-sim

build/bin/vandrel-sim --com 1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
# The simulator links COM1 into the port map before the program lists ports.
for _ in $(seq 50); do
  [ -e "${XDG_DATA_HOME:-$HOME/.local/share}/Hollin/Tarnfield/ports/com1" ] && break
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/bin/vandrel
else
  echo "No display found: starting Vandrel on a virtual display (Xvfb). Stop it with Ctrl+C." >&2
  xvfb-run -a -s "-screen 0 1280x800x24" build/bin/vandrel
fi
