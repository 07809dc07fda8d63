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
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" || status=$?
# From the whole output of every test, which CTest keeps in its log.
bash scripts/skipped-checks.sh "$build"
exit $status
