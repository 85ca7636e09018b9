#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests offscreen, end-to-end under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
cd "$build"
# A skip must be one tests/expected-skips.txt expects: a new one fails the run, as does a filter
# that matches no test.
ctest --output-on-failure --no-tests=error --output-junit ctest-junit.xml -j "$(nproc)" "$@"
python3 "$OLDPWD/scripts/check-skips.py" ctest-junit.xml

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/;
# then each fuzz harness for 20 s (clang, from deps.sh; scripts/fuzz.sh builds them in build-fuzz/).
cd "$OLDPWD"
sanitize=${SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPBASKET_SANITIZE=ON >/dev/null
cmake --build "$sanitize"
(cd "$sanitize" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error \
    --output-junit ctest-junit.xml -j "$(nproc)" -LE "e2e|install" "$@")
python3 scripts/check-skips.py "$sanitize/ctest-junit.xml"
# A fixed seed: the same inputs each run, so CI fails only on a change of the code.
FUZZ_SEED=1 FUZZ_JOBS=$(nproc) bash scripts/fuzz.sh 20
