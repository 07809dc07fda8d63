#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang-14 in build-fuzz and runs
# each for the given time on a copy of its committed corpus, so a run never
# grows the corpus in the repository. Fails when any target finds a crash, a
# leak, a timeout (10 s for one input) or a broken invariant; the input that
# did it is left in build-fuzz/fuzz-artifacts/.
# usage: scripts/fuzz.sh [seconds-per-target]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build=build-fuzz
targets=(link settings network_key translation_file version_image version_block)
declare -A dictionary=(
  [link]=link [settings]=settings [network_key]=settings
  [translation_file]=translation [version_image]=version [version_block]=version
)

bash scripts/install-deps.sh clang-14 libclang-rt-14-dev

# Debug keeps Qt's own assertions in its inline code (a QStringView cut past
# its end aborts instead of reading on); -O1 keeps the fuzzing fast enough.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
  -DVANDREL_FUZZ=ON -DVANDREL_BUILD_TESTS=OFF -DVANDREL_BENCH=OFF -DVANDREL_WERROR=ON
cmake --build "$build" --target vandrel_fuzz -j"$(nproc)"

work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
rm -rf "$work"
mkdir -p "$work" "$artifacts"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
  cp -r "fuzz/corpus/$target" "$work/$target"
  log="$work/$target.log"
  echo "== fuzz_$target, ${seconds}s"
  if "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -detect_leaks=1 -print_final_stats=1 \
       -dict="fuzz/dict/${dictionary[$target]}.dict" -artifact_prefix="$artifacts/$target-" \
       "$work/$target" >"$log" 2>&1; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    tail -n 80 "$log"
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets, ${seconds}s each, nothing found"
