#!/usr/bin/env bash
# One basket per settings file: a second start on the same file ends with 0 and leaves the one
# basket window; a start on another file runs a basket of its own.
set -euo pipefail
source "$E2E_DIR/lib.sh"

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$work/target"
basket_settings "$work/a.ini" 300 100 "A|$work/target|0|"
basket_settings "$work/b.ini" 600 100 "B|$work/target|0|"
ln -s a.ini "$work/link.ini"

baskets() { search_windows --onlyvisible --classname '^dropbasket$' | wc -l; }

start_basket "$work/a.ini"
first_pid=$basket_pid
check "one basket to begin with" test "$(baskets)" -eq 1

# second_start FILE: a start that must end by itself with 0.
second_start() {
    local status=0
    timeout 20 "$DROPBASKET_BINARY" --settings "$1" --update-url http://127.0.0.1:9/update/qev.htm \
        >"$work/second.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { echo "     exit status $status: $(cat "$work/second.log")"; return 1; }
}
check "a second start on the same file exits 0" second_start "$work/a.ini"
check "the same file by another name counts as the same" second_start "$work/link.ini"
check "one basket window remains" test "$(baskets)" -eq 1
check "the first basket runs on" kill -0 "$first_pid"

start_basket "$work/b.ini"
check "another settings file runs its own basket" test "$(baskets)" -eq 2

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
