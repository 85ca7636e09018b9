#!/usr/bin/env bash
# Real drags from a GTK program that is slow to hand over its drop's data: while it makes the drop
# wait the basket says whom it waits for and answers its window manager; what comes within the
# limit is saved and the source hears its drop taken; Cancel saving during the wait saves nothing
# and the source hears its drop refused; a source that never answers is named in a message after
# the limit (shortened here to 10 s through DROPBASKET_DROP_WAIT_MS), and nothing is saved; a drag
# passing over the basket during the wait does not become the waiting drop's source.
set -euo pipefail
source "$E2E_DIR/lib.sh"
on_own_session_bus "$@"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime" "$work/target"
basket_x=800 basket_y=100
printf 'slow words' >"$work/words.txt"
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$work/target|0|"
start_basket "$work/settings.ini" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 DROPBASKET_DROP_WAIT_MS=10000

# start_source STALL: an offer_drag_source.py offering the text, answering after STALL seconds;
# it hears how its drop ended only after that.
source_pid=""
start_source() {
    [ -z "$source_pid" ] || { kill "$source_pid"; wait "$source_pid" 2>/dev/null || true; }
    /usr/bin/python3 "$DROPBASKET_SOURCE_DIR/bench/offer_drag_source.py" "--stall=$1" "text/plain=$work/words.txt" \
        >"$work/source.log" 2>&1 &
    source_pid=$!
    pids+=("$source_pid")
    wait_for_line "$work/source.log" ready 15 || { echo "the GTK source did not start"; cat "$work/source.log"; exit 1; }
}
# tells TEXT: the basket's windows tell TEXT somewhere (a tooltip, a message).
tells() { /usr/bin/python3 "$E2E_DIR/accessible_texts.py" "$basket_pid" 2>/dev/null | grep -qF -- "$1"; }
not_told() { ! tells "$1"; }
nothing_saved() { [ -z "$(find "$work/target" -mindepth 1)" ]; }
# The program the basket names: the class GTK gives the source's window.
program=Offer_drag_source.py

start_source 3
drag 200 25 $((basket_x + 27)) $((basket_y + 27))
check "a slow source: the basket tells whom it waits for" wait_until 10 tells "正在等待 $program 提供数据…"
check "a slow source: nothing is saved while it waits" test ! -e "$work/target/slow words.txt"
check "a slow source: what it gives within the limit is saved" wait_for "$work/target/slow words.txt" 15
check "a slow source: it hears its drop taken" wait_for_line "$work/source.log" "drop accepted" 5
check "a slow source: the tooltip no longer tells of the wait" wait_until 5 not_told "正在等待"
rm -f "$work/target/"*

# Another drag passing over the basket while a drop waits is not where that drop came from.
printf 'waited words' >"$work/words.txt"
start_source 5
drag 200 25 $((basket_x + 27)) $((basket_y + 27))
check "another drag during the wait: the basket waits for the first" wait_until 10 tells "正在等待 $program 提供数据…"
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "passing" "<b>x</b>" "https://example.org/" "Example" \
    >"$work/passing.log" 2>&1 &
passing_pid=$!
pids+=("$passing_pid")
wait_for_line "$work/passing.log" ready 15 || { echo "the passing GTK source did not start"; cat "$work/passing.log"; exit 1; }
xdotool mousemove 200 25 sleep 0.2 mousedown 1 sleep 0.2 mousemove 210 35 sleep 0.1 mousemove 400 80 sleep 0.1 \
    mousemove $((basket_x + 20)) $((basket_y + 20)) sleep 0.3 mousemove $((basket_x + 27)) $((basket_y + 27)) sleep 0.3 \
    mousemove 600 500 sleep 0.3 mousemove 605 505 sleep 0.3 mouseup 1
check "... which ends elsewhere" wait_until 10 grep -qE '^(end|failed) text' "$work/passing.log"
kill "$passing_pid"; wait "$passing_pid" 2>/dev/null || true
check "... the first drop is saved" wait_for "$work/target/waited words.txt" 15
# The basket records on a thread of its own.
recorded_from_its_program() {
    "$DROPBASKET_BINARY" recent --settings "$work/settings.ini" --json -n 1 >"$work/recent.json" &&
        /usr/bin/python3 -c '
import json, sys
drop = json.loads(open(sys.argv[1], encoding="utf-8").readline())
assert drop["paths"][0].endswith("/waited words.txt") and "offer_drag_source" in (drop["source"] or "").lower(), drop
' "$work/recent.json" 2>"$work/recent.err"
}
check "... and recorded as coming from its own program" wait_until 10 recorded_from_its_program

rm -f "$work/target/"*
printf 'slow words' >"$work/words.txt"

# Within the limit: without Cancel its data would come and be saved.
start_source 6
drag 200 25 $((basket_x + 27)) $((basket_y + 27))
wait_until 10 tells "正在等待 $program 提供数据…" || true
basket_menu c
check "Cancel during the wait: the source hears its drop refused" wait_for_line "$work/source.log" "drop refused" 20
sleep 0.5
check "Cancel during the wait: nothing is saved" nothing_saved
check "Cancel during the wait: no message" not_told "没有提供拖放的数据"

# Past the limit is as never to the basket.
start_source 14
drag 200 25 $((basket_x + 27)) $((basket_y + 27))
check "a source that never answers: a message names it after the limit" \
    wait_until 20 tells "$program 在 10 秒内没有提供拖放的数据，未能保存。"
check "a source that never answers: it hears its drop refused" wait_for_line "$work/source.log" "drop refused" 20
check "a source that never answers: nothing is saved" nothing_saved

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
