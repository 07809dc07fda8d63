#!/usr/bin/env bash
# Lists every check that the last CTest run in <build folder> skipped, with
# its reason: a QtTest program that passes prints its QSKIP lines only into
# CTest's log, so a check that could not run here (no resource compiler, the
# permission checks when run as root) would otherwise pass unseen.
#
#   bash scripts/skipped-checks.sh <build folder>
set -euo pipefail
build=${1:?usage: scripts/skipped-checks.sh <build folder>}
log=$build/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "no CTest log in $build: run the tests first" >&2; exit 1; }

# "N/M Test: name" opens a test's part of the log; QtTest's skip lines read
# "SKIP   : Class::function(row) reason" (CR-ended under Wine).
skips=$(tr -d '\r' <"$log" | awk '
  /^[0-9]+\/[0-9]+ Test: / { test = $3 }
  /^SKIP   : / { sub(/^SKIP   : /, ""); print test ": " $0 }')
if [ -z "$skips" ]; then
  echo "Skipped checks: none"
else
  echo "Skipped checks ($(printf '%s\n' "$skips" | wc -l)), each with the reason it could not run here:"
  printf '%s\n' "$skips" | sed 's/^/  /'
fi
