#!/usr/bin/env bash
# `dropbasket paste` from a clipboard owner that never answers, stopped by Ctrl-C as a terminal
# sends it (to the whole process group) and by a signal to the paster alone: either way it ends at
# once with 130, its reader child is gone and nothing is saved.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/cli"
"$E2E_TOOLS_DIR/stalled_owner" CLIPBOARD >"$work/owner.log" 2>&1 &
pids+=($!)
check "the stalled owner holds the clipboard" wait_for_line "$work/owner.log" ready 20

# interrupted_paste group|parent: starts a paste in a process group of its own, as a shell job
# is, and once its reader child runs sends SIGINT to the group or to the paster alone. Sets
# status (the paste's exit status, empty when it did not end within 2 s) and reader.
interrupted_paste() {
    setsid "$DROPBASKET_BINARY" paste --to "$work/cli" >"$work/paste.out" 2>"$work/paste.err" &
    local paster=$! tries=100
    pids+=("$paster")
    reader=
    while [ -z "$reader" ] && [ $tries -gt 0 ]; do
        reader=$(pgrep -P "$paster" 2>/dev/null | head -1) || true
        sleep 0.1
        tries=$((tries - 1))
    done
    if [ "$1" = group ]; then kill -INT -- "-$paster"; else kill -INT "$paster"; fi
    status=
    if wait_gone "$paster" 2; then
        wait "$paster" && status=0 || status=$?
    fi
}

for to in group parent; do
    interrupted_paste "$to"
    check "a reader child ran ($to)" test -n "$reader"
    check "Ctrl-C to the $to ends the paste with 130" test "$status" = 130
    check "the reader child is gone ($to)" bash -c "! kill -0 '$reader' 2>/dev/null"
    check "nothing was saved ($to)" test -z "$(ls -A "$work/cli")"
    check "the paste says it was cancelled ($to)" grep -q 'cancelled' "$work/paste.err"
done

if [ $failures -ne 0 ]; then
    echo "--- paste"; cat "$work/paste.err"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
