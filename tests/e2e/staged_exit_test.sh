#!/usr/bin/env bash
# A direct-save drop waits with 200,000 files in its staging folder, one of them held open for
# writing (as by a source still at work). SIGTERM, Exit (Yes to the question), the window
# manager's close (Yes) and SIGTERM while Cancel saving removes them each end the basket; the
# time is printed (bench/silent_wait_ping_bench.sh
# measures it against a bare window). Nothing the drop staged ever reaches the target folder, and
# the next start removes what was left; a start busy removing a big leftover ends at SIGTERM as
# well. STAGED_FILES=N stages N files instead.
set -euo pipefail
source "$E2E_DIR/lib.sh"

files=${STAGED_FILES:-200000}
target="$work/target"
mkdir -p "$target"
basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"

/usr/bin/python3 "$E2E_DIR/xds_drag_source.py" >"$work/source.log" 2>&1 &
pids+=($!)
check "the source is shown" wait_for_line "$work/source.log" ready 20

staging() { find "$target" -maxdepth 1 -name '.dropbasket-staging-*' | head -1; }
waiting() { [ -n "$(staging)" ]; }
# Entries of the target other than the basket's hidden folders: what was published.
published() { find "$target" -mindepth 1 -maxdepth 1 ! -name '.dropbasket-*' | wc -l; }
emptied() { [ -z "$(ls -A "$target")" ]; }
now_ms() { date +%s%3N; }

# wait_with_staged_files: starts the basket, drops, and stages the files with one held open; sets holder.
wait_with_staged_files() {
    start_basket "$work/settings.ini"
    drag 100 25 $((basket_x + 27)) $((basket_y + 27))
    wait_until 20 waiting || return 1
    local folder
    folder=$(staging)
    /usr/bin/python3 -c 'import os, sys, time
os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT, 0o600)
print("held", flush=True)
time.sleep(3600)' "$folder/held" >"$work/holder.log" &
    holder=$!
    pids+=("$holder")
    wait_for_line "$work/holder.log" held 20 || return 1
    /usr/bin/python3 - "$folder" "$files" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    os.close(os.open(os.path.join(sys.argv[1], f"f{i:06d}"), os.O_CREAT | os.O_WRONLY, 0o600))
PY
    # The drop has looked at them all and still waits.
    sleep 2
    waiting
}

# ended_after WHAT START: waits for the basket's end with a generous bound and prints the time.
ended_after() {
    local ended=0
    wait_gone "$basket_pid" 30 && ended=1
    echo "     $1: the basket ended $(( $(now_ms) - $2 )) ms after it was told"
    kill "$holder" 2>/dev/null || true
    [ "$ended" -eq 1 ]
}

for way in sigterm exit close cancel-then-sigterm; do
    check "a drop waits with $files staged files ($way)" wait_with_staged_files
    case $way in
    sigterm)
        start=$(now_ms)
        kill -TERM "$basket_pid"
        ;;
    exit)
        basket_menu x
        check "Exit asks the question" answer_exit_question 20
        start=$(now_ms)
        ;;
    close)
        "$E2E_TOOLS_DIR/wm_delete" "$window"
        check "the close asks the Exit question" answer_exit_question 20
        start=$(now_ms)
        ;;
    cancel-then-sigterm)
        # The cancelled drop's files are being removed in the background when the signal comes.
        basket_menu c
        start=$(now_ms)
        kill -TERM "$basket_pid"
        ;;
    esac
    check "the basket ends ($way)" ended_after "$way" "$start"
    check "nothing staged was published ($way)" test "$(published)" -eq 0
done

start_basket "$work/settings.ini"
check "the next start removes what the drops left" wait_until 60 emptied
check "still nothing was published" test "$(published)" -eq 0
stop_basket

# A start sweeping a big leftover away does not hold SIGTERM either: the sweep stops, and the
# next start goes on with it.
leftover="$target/.dropbasket-discarded-0123456789abcdef"
mkdir -m 700 "$leftover"
/usr/bin/python3 - "$leftover" "$files" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    os.close(os.open(os.path.join(sys.argv[1], f"f{i:06d}"), os.O_CREAT | os.O_WRONLY, 0o600))
PY
holder=""
start_basket "$work/settings.ini"
start=$(now_ms)
kill -TERM "$basket_pid"
check "the basket ends while its start sweeps" ended_after "start-sweep" "$start"
check "the sweep stopped, leaving the rest" test -d "$leftover"
start_basket "$work/settings.ini"
check "the next start goes on with it" wait_until 60 emptied
check "nothing of it was published" test "$(published)" -eq 0
stop_basket

if [ $failures -ne 0 ]; then
    echo "--- target"; ls -la "$target" | head -20
    echo "--- basket"; cat "$work/basket.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
