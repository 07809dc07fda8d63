#!/usr/bin/env bash
# The formatting of every C++ file against .clang-format, then clang-tidy
# with the project's checks (.clang-tidy) over the program's and the tools'
# sources, as the build in <build folder> compiles them; any finding fails.
# Usage: scripts/tidy.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/tidy.sh <build folder>}
bash scripts/install-deps.sh clang-tidy clang-format
# Files out of style are named with the lines that differ.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "clang-format: every C++ file is in the style of .clang-format"
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }
# Qt's generated sources (moc, resources) are not ours to mend.
run-clang-tidy -quiet -j"$(nproc)" -p "$build" "$PWD/src/" "$PWD/tools/" >"$build/tidy.log" 2>&1 || true
if sed 's/\x1b\[[0-9;]*m//g' "$build/tidy.log" | grep -E "(warning|error): |Error while processing" |
  grep -v "_autogen/\|qrc_" | sort -u | grep .; then
  echo "clang-tidy: findings above (full output in $build/tidy.log)" >&2
  exit 1
fi
echo "clang-tidy: no findings in src/ and tools/"
