#!/usr/bin/env bash
# scripts/check-skips.py against small JUnit files as ctest writes them: an allowed skip passes,
# a skip the allowlist does not name fails, and so do a skip that gives no reason and an
# allowlist line without one.
set -euo pipefail
check_skips=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

junit() {  # junit NAME=REASON...: one skipped case each, plus one that ran
    {
        echo '<?xml version="1.0" encoding="UTF-8"?><testsuite name="t" tests="2">'
        echo '<testcase name="Runs.Fine" status="run"><system-out>[  PASSED  ] 1 test.</system-out></testcase>'
        local pair
        for pair in "$@"; do
            echo "<testcase name=\"${pair%%=*}\" status=\"notrun\"><skipped message=\"SKIP_REGULAR_EXPRESSION_MATCHED\"/>"
            echo "<system-out>[ RUN      ] ${pair%%=*}"
            printf 'x_test.cpp:9: Skipped\n%s\n' "${pair#*=}"
            echo "[  SKIPPED ] ${pair%%=*}</system-out></testcase>"
        done
        echo '</testsuite>'
    } >"$work/junit.xml"
}
printf '# comment\nFat.* | no vfat here\n' >"$work/allowed.txt"

failures=0
expect() {  # expect STATUS DESCRIPTION [ALLOWLIST]
    local want=$1 what=$2 got=0
    python3 "$check_skips" "$work/junit.xml" "${3:-$work/allowed.txt}" >"$work/out" 2>&1 || got=$?
    if [ "$got" -eq "$want" ]; then echo "ok   $what"; else echo "FAIL $what (exit $got)"; cat "$work/out"; failures=$((failures + 1)); fi
}

junit "Fat.Copies=cannot mount vfat"
expect 0 "a listed skip passes"
grep -q "cannot mount vfat" "$work/out" || { echo "FAIL the skip's reason is not printed"; failures=$((failures + 1)); }
junit "Fat.Copies=cannot mount vfat" "New.Case=no network"
expect 1 "a skip nobody expected fails the run"
junit "Fat.Copies="
expect 1 "a listed skip that gives no reason fails"
junit
expect 0 "no skip at all passes"
printf 'Fat.*\n' >"$work/bare.txt"
expect 1 "an allowlist line without a reason is refused" "$work/bare.txt"
exit $((failures > 0))
