#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests offscreen, end-to-end under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's wall time is printed as it ends, a failed one's too, and the whole run's at the end,
# so that CI's duration shows where it goes.
stage="" stage_start=$SECONDS
stage() {  # stage NAME: ends the stage before and begins NAME
    [ -z "$stage" ] || echo "== stage $stage: $((SECONDS - stage_start)) s"
    stage=$1 stage_start=$SECONDS
}
end_stages() {
    [ "$1" -eq 0 ] || stage="$stage (failed, exit $1)"
    stage ""
    echo "== all stages: $SECONDS s"
}
trap 'end_stages $?' EXIT

stage deps
bash scripts/deps.sh --test
stage build
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
stage ctest
cd "$build"
# A skip must be one tests/expected-skips.txt expects: a new one fails the run, as does a filter
# that matches no test.
ctest --output-on-failure --no-tests=error --output-junit ctest-junit.xml -j "$(nproc)" "$@"
python3 "$OLDPWD/scripts/check-skips.py" ctest-junit.xml

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/;
# then each fuzz harness for 20 s (clang, from deps.sh; scripts/fuzz.sh builds them in build-fuzz/).
cd "$OLDPWD"
stage "sanitizer build"
sanitize=${SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPBASKET_SANITIZE=ON >/dev/null
cmake --build "$sanitize"
stage "sanitizer ctest"
(cd "$sanitize" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error \
    --output-junit ctest-junit.xml -j "$(nproc)" -LE "e2e|install" "$@")
python3 scripts/check-skips.py "$sanitize/ctest-junit.xml"
stage fuzz
# A fixed seed: the same inputs each run, so CI fails only on a change of the code.
FUZZ_SEED=1 FUZZ_JOBS=$(nproc) bash scripts/fuzz.sh 20
