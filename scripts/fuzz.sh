#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang, ASan and UBSan (build-fuzz/) and
# runs each for SECONDS (default 60), starting from its seeds in tests/fuzz/corpus/<name>/.
# What a run finds is kept in build-fuzz/fuzz/findings/<name>/; exits 1 after any finding.
#   scripts/fuzz.sh [SECONDS [NAME...]]   only the harnesses named, when any are;
#                                FUZZ_JOBS=N runs N harnesses at a time (default 1);
#                                FUZZ_SEED=N repeats the same mutations (default 0: a new seed)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-1}
seed=${FUZZ_SEED:-0}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (scripts/deps.sh --test installs it)" >&2
  exit 1
fi
[ -f "$build/CMakeCache.txt" ] ||
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPBASKET_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_harnesses

out="$build/fuzz"
mkdir -p "$out/logs"
run_one() {
  local harness=$1 name
  name=$(basename "$harness" _fuzz)
  mkdir -p "$out/corpus/$name" "$out/findings/$name"
  # New inputs go to the build's corpus; the seeds in the source tree stay as they are.
  if QT_QPA_PLATFORM=offscreen "$harness" -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$out/findings/$name/" \
      "$out/corpus/$name" "tests/fuzz/corpus/$name" >"$out/logs/$name.log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$name.log")
    echo "fuzz: $name: ${runs:-?} executions in ${seconds} s, no finding"
  else
    echo "fuzz: $name: FINDING, see $out/logs/$name.log and $out/findings/$name/" >&2
    grep -m1 -E 'ERROR: |runtime error|deadly signal' "$out/logs/$name.log" >&2 || true
    return 1
  fi
}
export -f run_one
export out seconds seed
if [ $# -gt 0 ]; then
  harnesses=()
  for name in "$@"; do
    [ -x "$build/tests/fuzz/${name}_fuzz" ] || { echo "fuzz: no harness named $name" >&2; exit 2; }
    harnesses+=("$build/tests/fuzz/${name}_fuzz")
  done
else
  harnesses=("$build"/tests/fuzz/*_fuzz)
fi
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
