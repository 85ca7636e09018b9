#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit tests offscreen, end-to-end under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/;
# then each fuzz harness for 20 s (clang, from deps.sh; scripts/fuzz.sh builds them in build-fuzz/).
cd "$OLDPWD"
sanitize=${SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROPBASKET_SANITIZE=ON >/dev/null
cmake --build "$sanitize"
(cd "$sanitize" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$(nproc)" -LE "e2e|install" "$@")
# A fixed seed: the same inputs each run, so CI fails only on a change of the code.
FUZZ_SEED=1 FUZZ_JOBS=$(nproc) bash scripts/fuzz.sh 20
