#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, starts
# the installed program on a virtual display, sees its window (and the help
# program's), closes it by its "Exit" item, and removes the package again. Run as root on Debian 12; the machine is left as it was found (a
# vandrel package installed beforehand makes it stop at once).
#
#   bash scripts/test-package.sh [build folder, default build-deb]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}

bash scripts/install-deps.sh dpkg-dev file appstream desktop-file-utils xdotool x11-utils

if dpkg-query -W -f='${Status}' vandrel 2>/dev/null | grep -q "ok installed"; then
  echo "A vandrel package is installed already; remove it first (apt-get remove vandrel)." >&2
  exit 1
fi

echo "== desktop entry and metainfo"
desktop-file-validate dist/org.hollin.vandrel.desktop
appstreamcli validate --no-net --pedantic dist/org.hollin.vandrel.metainfo.xml

echo "== building the package in $build"
# Only what the package holds is built: cpack installs without building the
# rest of the project first.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANDREL_BUILD_TESTS=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vandrel Vandrel_Help vandrel-cli vandrel-sim vandrel-sibtool
rm -f "$build"/vandrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$PWD/$build"/vandrel_*.deb)
echo "$deb"
dpkg-deb --field "$deb" Package Version Depends

data=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-package.XXXXXX")
installed=0
cleanup() {
  local status=$?
  if ((installed)); then
    echo "== removing the package"
    apt-get remove -y -qq vandrel >/dev/null
  fi
  rm -rf "$data"
  exit "$status"
}
trap cleanup EXIT

echo "== installing it with apt-get"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
installed=1

for file in /usr/bin/vandrel /usr/bin/Vandrel_Help /usr/bin/vandrel-cli /usr/bin/vandrel-sim /usr/bin/vandrel-sibtool \
  /usr/share/man/man1/vandrel-cli.1 \
  /usr/share/applications/org.hollin.vandrel.desktop /usr/share/metainfo/org.hollin.vandrel.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/org.hollin.vandrel.svg \
  /usr/share/icons/hicolor/48x48/apps/org.hollin.vandrel.png /usr/share/doc/vandrel/user-guide.md; do
  [ -e "$file" ] || { echo "missing after install: $file" >&2; exit 1; }
done
# The package's dependencies are enough to start the program: every library
# the binaries need is found.
if ldd /usr/bin/vandrel /usr/bin/Vandrel_Help /usr/bin/vandrel-cli | grep -q "not found"; then
  ldd /usr/bin/vandrel /usr/bin/Vandrel_Help /usr/bin/vandrel-cli | grep "not found" >&2
  exit 1
fi
# The command line answers from the package too.
/usr/bin/vandrel-cli --help | grep -q "Exit codes:" || { echo "vandrel-cli --help gave no usage" >&2; exit 1; }

echo "== starting the installed program on a virtual display"
cat >"$data/session.sh" <<'EOF'
set -euo pipefail
version=$1
/usr/bin/vandrel &
app=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vandrel v' | head -1)
title=$(xdotool getwindowname "$window")
echo "window: $title"
[ "$title" = "Vandrel v $version" ] || { echo "unexpected title, wanted \"Vandrel v $version\"" >&2; exit 1; }
sleep 0.5
# The installed help program shows the guide.
/usr/bin/Vandrel_Help &
help=$!
helpwin=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vandrel Help$' | head -1)
echo "help window: $(xdotool getwindowname "$helpwin")"
kill "$help"
wait "$help" 2>/dev/null || true
# The "Exit" item, first on the toolbar, closes the window; the program
# ends by itself and writes its settings.
xdotool mousemove --window "$window" 22 25 click 1
status=0
for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
  echo "vandrel did not end after Exit" >&2
  kill "$app"
  exit 1
fi
wait "$app" || status=$?
echo "vandrel ended with status $status"
[ "$status" -eq 0 ]
EOF
XDG_DATA_HOME=$data timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$data/session.sh" "$(dpkg-deb --field "$deb" Version | sed 's/-[^-]*$//')"
grep -q '^Language=' "$data/Hollin/Tarnfield/Vandrel.ini" \
  || { echo "the settings file was not written at close" >&2; exit 1; }
echo "settings written at close: $data/Hollin/Tarnfield/Vandrel.ini"
echo "== package test passed"
