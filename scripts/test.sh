#!/usr/bin/env bash
# Installs what is missing, builds Vandrel and runs every test through CTest,
# then lists every check that skipped, with its reason.
# Usage: scripts/test.sh [build folder] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
status=0
# The whole output of every test in CTest's log, for the list of skips.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --test-output-size-passed 16777216 || status=$?
bash scripts/skipped-checks.sh "$build"
exit $status
