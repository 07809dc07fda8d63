#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ and prints one line per figure:
# name, value, unit, target, verdict ("pass", "FAIL", or "info" for figures
# that only give context). Exits non-zero when a figure misses its target.
#
#   scripts/bench.sh [--quick] [BUILD_DIR]
#
# BUILD_DIR defaults to build-bench. The full run takes about 50 minutes on
# two cores (the soak alone 20, the floods 14); --quick runs each
# benchmark briefly as a smoke test (about 3 minutes) and skips the leak
# check. The leak check builds the soak with AddressSanitizer and
# LeakSanitizer in BUILD_DIR-asan and runs 40 cycles of it.
#
# Start-up is judged by the instructions it takes (counted under valgrind),
# which the machine's load does not move; its time and memory come from 9
# series of starts, shown by their median and worst series. The floods
# scatter with the load: each runs several times, every run a process of its
# own, and is judged by its worst run (the median is shown beside it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
if [[ ${1:-} == --quick ]]; then
    quick=1
    shift
fi
build=${1:-$root/build-bench}

# valgrind counts the start-up's instructions.
bash "$root/scripts/install-deps.sh" valgrind

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target vandrel-bench-startup vandrel-bench-dialogue vandrel-bench-flood \
    vandrel-bench-soak vandrel-bench-files vandrel-bench-fleet >/dev/null
bin=$build/bin

status=0
run() {
    echo "## $*" | sed "s|$bin/||"
    "$@" || status=1
}

if ((quick)); then
    run "$bin/vandrel-bench-startup" 3 2 1
    run "$bin/vandrel-bench-dialogue" 2
    run "$bin/vandrel-bench-flood" lines 10 2
    run "$bin/vandrel-bench-flood" bytes 10
    run "$bin/vandrel-bench-soak" 5 1
    run "$bin/vandrel-bench-files" 1
    run "$bin/vandrel-bench-fleet" 2
    exit $status
fi

run "$bin/vandrel-bench-startup" 15 9 3
run "$bin/vandrel-bench-dialogue" 10
run "$bin/vandrel-bench-flood" lines 60 9
run "$bin/vandrel-bench-flood" bytes 60 3
run "$bin/vandrel-bench-soak" 500 1
run "$bin/vandrel-bench-files" 5
run "$bin/vandrel-bench-fleet" 9

# The soak once more, shorter, under LeakSanitizer: nothing may leak.
asan=$build-asan
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_SANITIZE=ON -DVANDREL_BENCH=ON \
    -DVANDREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$asan" -j2 --target vandrel-bench-soak vandrel-sim >/dev/null
echo "## vandrel-bench-soak 40 2 (AddressSanitizer, LeakSanitizer)"
log=$(mktemp)
set +e
ASAN_OPTIONS=detect_leaks=1 "$asan/bin/vandrel-bench-soak" 40 2 >"$log" 2>&1
rc=$?
set -e
leaks=$(grep -c -E "^(Direct|Indirect) leak of" "$log" || true)
# AddressSanitizer holds freed memory back in its quarantine, so the memory
# figure means nothing here; every other figure must still pass. Exit code 3
# is the soak's "a figure missed its target", anything else a failed run.
others=$(grep -E " FAIL$" "$log" | grep -v -c "^soak.rss_growth" || true)
verdict=pass
if (((rc != 0 && rc != 3) || leaks != 0 || others != 0)); then
    verdict=FAIL
    status=1
    grep -v "^soak:" "$log" | sed -n '1,80p' >&2
fi
printf '%-36s %12.3f  %-8s %-12s %s\n' soak.asan_leaks "$leaks" count 0 "$verdict"
rm -f "$log"
exit $status
