#!/usr/bin/env bash
# Builds Vandrel for 64-bit Windows on Debian 12 (as root): Qt for Windows
# from Debian's source (scripts/build-qt-windows.sh, cached outside the
# checkout), the program and its tests with MinGW-w64, then the folder, the
# .zip and the NSIS installer a Windows user needs. Safe to run again.
# scripts/test-windows.sh runs the tests under Wine.
#
#   bash scripts/build-windows.sh [build folder, default build-windows]
#
# Lands in <build>/dist/:
#   Vandrel-<version>-win64/          the program folder (runs from anywhere)
#   Vandrel-<version>-win64.zip       the same folder, zipped
#   Vandrel-<version>-win64-setup.exe the installer
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# The folder as given, relative to the checkout or absolute.
build=${1:-build-windows}
case $build in /*) ;; *) build=$root/$build ;; esac

# The tests' first-start language is checked in seven locales under Wine,
# compiled at build time from the definitions of the locales package.
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 ninja-build nsis locales
qt=$(bash scripts/build-qt-windows.sh | tail -1)
[ -f "$qt/.vandrel-complete" ] || { echo "No Qt for Windows in $qt" >&2; exit 1; }

echo "== building Vandrel for Windows in $build (Qt from $qt)"
# Qt 6.4.2's headers, under MinGW-w64's GCC 12, warn on every exported friend
# ("redeclared without dllimport attribute"): Qt's own, not ours, so that one
# warning is off.
export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/win/toolchain-mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
  -DCMAKE_BUILD_TYPE=Release -DVANDREL_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-Wno-attributes" >"$build.configure.log" 2>&1 ||
  { tail -40 "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)"

version=$(sed -n 's/^project(Vandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Vandrel-$version-win64
dist=$build/dist
folder=$dist/$name
echo "== deploying into $folder"
rm -rf "$folder"
mkdir -p "$folder/platforms" "$folder/styles" "$folder/licenses/Qt" "$folder/licenses/MinGW-w64"
cp "$build"/bin/vandrel.exe "$build"/bin/vandrel-cli.exe "$build"/bin/Vandrel_Help.exe "$folder/"
[ -f "$build/bin/vandrel-sibtool.exe" ] && cp "$build/bin/vandrel-sibtool.exe" "$folder/"
# Qt as DLLs beside the program (Qt is under the LGPL 3: a user may replace
# them), with its licence texts.
for dll in Qt6Core Qt6Gui Qt6Widgets; do
  cp "$qt/bin/$dll.dll" "$folder/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$qt"/plugins/styles/*.dll "$folder/styles/"
cp "$qt"/licenses/* "$folder/licenses/Qt/"
# The MinGW-w64 runtime the program and Qt link against.
mingw_dll() {
  local found
  found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")
  [ -f "$found" ] || found=/usr/x86_64-w64-mingw32/lib/$1
  [ -f "$found" ] || { echo "MinGW-w64 runtime $1 not found" >&2; exit 1; }
  cp "$found" "$folder/"
}
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  mingw_dll "$dll"
done
cp /usr/share/doc/mingw-w64-common/copyright "$folder/licenses/MinGW-w64/copyright" 2>/dev/null || true
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$folder/licenses/MinGW-w64/gcc-copyright" 2>/dev/null || true
cp src/ui/resources/materialdesignicons-LICENSE "$folder/licenses/"
cp docs/user-guide.md "$folder/"

echo "== zip"
rm -f "$dist/$name.zip"
(cd "$dist" && cmake -E tar cf "$name.zip" --format=zip "$name")

echo "== installer"
# The uninstaller's list: every file, then every folder, deepest first.
list=$dist/uninstall-files.nsh
{
  (cd "$folder" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|')
  (cd "$folder" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|')
} >"$list"
makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DFILES="$list" \
  -DOUTFILE="$dist/$name-setup.exe" dist/windows/vandrel.nsi

echo "Windows program: $folder"
echo "                 $dist/$name.zip"
echo "                 $dist/$name-setup.exe"
