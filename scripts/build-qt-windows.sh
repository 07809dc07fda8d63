#!/usr/bin/env bash
# Builds Qt for Windows (qtbase only: Core, Gui, Widgets, Test, the Windows
# platform plugin and styles) with MinGW-w64 from Debian's own qt6-base
# source, the version the Linux build uses, and installs it into a cache
# folder outside the checkout. A later run with the same version and options
# finds it there and builds nothing.
#
#   bash scripts/build-qt-windows.sh          prints the Qt prefix on its last line
#   bash scripts/build-qt-windows.sh --fetch  only installs the packages and fetches the
#                                             source (everything that uses apt), builds nothing
#
# Environment:
#   VANDREL_QT_CACHE   cache folder (default /var/cache/vandrel)
#   VANDREL_QT_WORK    where the source is unpacked and built (default /var/tmp/vandrel-qt-build)
#   VANDREL_QT_JOBS    parallel compile jobs (default: the number of cores)
#
# Safe to run again and to break off: Qt is installed into a temporary folder
# beside the cache entry and renamed into place only when the install is
# complete, so a half-finished build is never taken for a finished one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

qt_version=6.4.2
cache=${VANDREL_QT_CACHE:-/var/cache/vandrel}
work=${VANDREL_QT_WORK:-/var/tmp/vandrel-qt-build}
jobs=${VANDREL_QT_JOBS:-$(nproc)}
toolchain=$root/win/toolchain-mingw-w64-x86_64.cmake

# What the Windows program and its tests need of Qt, and nothing else.
# - Debian's host Qt (qt6-base-dev-tools) gives moc, rcc and uic: no tools here.
# - Debian's +dfsg source has no src/3rdparty/wintab, so no tablet events.
# - OpenGL stays on (dynamic OpenGL, nothing needed at build or run time):
#   the Windows platform plugin of 6.4.2 does not compile without it.
# - Direct2D stays on too: without it 6.4.2 leaves the DirectWrite font
#   database out of Qt Gui while the Windows platform plugin still uses it,
#   and the plugin does not link.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_gif=OFF
)

packages=(
  dpkg-dev ninja-build ccache
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  qt6-base-dev qt6-base-dev-tools
)

# The key covers the version, the options, the toolchain file and the
# compiler, so that a change to any of them builds a new Qt beside the old.
compiler_version() {
  x86_64-w64-mingw32-g++-posix --version 2>/dev/null | head -1 || echo none
}

bash "$root/scripts/install-deps.sh" "${packages[@]}"

key=$({
  echo "$qt_version"
  printf '%s\n' "${options[@]}"
  cat "$toolchain"
  compiler_version
} | sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-mingw-$key

fetch_only=no
[ "${1:-}" = --fetch ] && fetch_only=yes

if [ -f "$prefix/.vandrel-complete" ]; then
  echo "Qt for Windows found in $prefix"
  echo "$prefix"
  exit 0
fi

# One build at a time per cache entry.
mkdir -p "$cache" "$work"
exec 9>"$cache/qt-$qt_version-mingw-$key.lock"
if ! flock -n 9; then
  echo "Another build of this Qt is running; waiting for it"
  flock 9
  if [ -f "$prefix/.vandrel-complete" ]; then
    echo "$prefix"
    exit 0
  fi
fi

# Debian's source of the host Qt's version, fetched with apt-get source; that
# needs a deb-src entry beside the deb one.
src_list=/etc/apt/sources.list.d/vandrel-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  cat >"$src_list" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -qq
fi

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
case "$host_version" in
  "$qt_version"+*) ;;
  *) echo "Debian's Qt is $host_version, not $qt_version: update qt_version in $0" >&2; exit 1 ;;
esac

srcdir=$work/src-$host_version
if [ ! -f "$srcdir/.vandrel-unpacked" ]; then
  rm -rf "$srcdir"
  mkdir -p "$srcdir"
  (cd "$srcdir" && apt-get source -qq "qt6-base=$host_version" >/dev/null 2>&1 ||
                   (cd "$srcdir" && apt-get source -qq qt6-base))
  touch "$srcdir/.vandrel-unpacked"
fi
if [ "$fetch_only" = yes ]; then
  echo "Qt source ready in $srcdir"
  exit 0
fi
qtbase=$(find "$srcdir" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
[ -n "$qtbase" ] && [ -f "$qtbase/CMakeLists.txt" ] || { echo "No qt6-base source in $srcdir" >&2; exit 1; }
echo "Qt source: $qtbase"

build=$work/build-$key
staging=$prefix.partial
rm -rf "$staging"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the work folder count relative to it, so that a build with
  # other options (another build folder) finds what did not change.
  export CCACHE_BASEDIR=$work
fi

# The build folder remembers the toolchain file's path for good, and outlives
# the checkout it was started from (CI clones anew each run): it gets a copy of
# its own beside it.
build_toolchain=$work/toolchain-$key.cmake
cp "$toolchain" "$build_toolchain"

echo "== configuring Qt $qt_version for Windows in $build"
start=$(date +%s)
cmake -S "$qtbase" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$build_toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${launcher[@]}" "${options[@]}" >"$work/configure-$key.log" 2>&1 ||
  { tail -50 "$work/configure-$key.log"; exit 1; }

echo "== building Qt ($jobs jobs)"
cmake --build "$build" -j"$jobs"

echo "== installing into $prefix"
# Installed under DESTDIR, then moved into place: the prefix recorded in
# Qt's files is the final one, and the final folder appears whole or not at all.
DESTDIR=$staging cmake --install "$build" >/dev/null
# Qt's licence texts, shipped with the DLLs.
mkdir -p "$staging$prefix/licenses"
cp "$qtbase"/LICENSES/* "$staging$prefix/licenses/"
cp "$qtbase/debian/copyright" "$staging$prefix/licenses/debian-copyright"
touch "$staging$prefix/.vandrel-complete"
rm -rf "$prefix"
mv "$staging$prefix" "$prefix"
rm -rf "$staging"
echo "Qt for Windows built in $(( $(date +%s) - start )) s"
echo "$prefix"
