#!/usr/bin/env bash
# Static analysis; any finding fails:
#   1. the formatting of every C++ file against .clang-format;
#   2. clang-tidy with the project's checks (.clang-tidy);
#   3. clazy, the Qt-aware checks of its levels 0 and 1;
# the last two over the sources of src/, tools/ and bench/ (and the headers
# they include from there), as the build in <build folder> compiles them.
#
# A finding that is right as it is stays in the code with the reason beside it:
#   // NOLINT(check-name): why          for clang-tidy
#   // clazy:exclude=check-name why     for clazy
#
# Usage: scripts/tidy.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/tidy.sh <build folder>}
bash scripts/install-deps.sh clang-tidy clang-format clazy
# The folders analysed; .clang-tidy's HeaderFilterRegex names the same three.
folders=(src tools bench)
headers="/($(IFS='|'; echo "${folders[*]}"))/"

# Files out of style are named with the lines that differ.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "clang-format: every C++ file is in the style of .clang-format"

[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 1; }
# The sources the build compiles in those folders; Qt's generated sources
# (moc, resources) are not ours to mend.
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$PWD" "${folders[@]}" <<'PY'
import json, os, sys
database, root, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if relative.split(os.sep)[0] in folders and "_autogen" not in relative and path not in seen:
        seen.add(path)
        print(path)
PY
)
((${#sources[@]})) || { echo "no sources of ${folders[*]} in $build/compile_commands.json" >&2; exit 1; }

# Prints the findings of a log (warnings, errors, files that did not parse),
# once each, without colours; fails when there are none.
findings() {
  sed 's/\x1b\[[0-9;]*m//g' "$1" | grep -E "(warning|error): |Error while processing" |
    grep -v "_autogen/\|qrc_" | sort -u | grep .
}

status=0
run-clang-tidy -quiet -j"$(nproc)" -p "$build" "${sources[@]}" >"$build/tidy.log" 2>&1 || true
if findings "$build/tidy.log"; then
  echo "clang-tidy: findings above (full output in $build/tidy.log)" >&2
  status=1
else
  echo "clang-tidy: no findings in ${folders[*]} (${#sources[@]} files)"
fi

# clazy-standalone takes one file at a time as well as many; a few files per
# process keep the cores busy without starting a process per file.
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clazy-standalone -p "$build" --checks=level1 \
    --header-filter="$headers" --ignore-dirs='_autogen' >"$build/clazy.log" 2>&1 || true
if findings "$build/clazy.log"; then
  echo "clazy: findings above (full output in $build/clazy.log)" >&2
  status=1
else
  echo "clazy: no findings in ${folders[*]} (${#sources[@]} files, levels 0 and 1)"
fi
exit $status
