#!/usr/bin/env bash
# Settings outlive a logout: a target added in Options and confirmed with OK is in the file at
# once, a SIGTERM then ends the basket, and the restarted basket saves a drop into that target.
set -euo pipefail
source "$E2E_DIR/lib.sh"

ini="$work/dropbasket.ini"
mkdir -p "$work/old" "$work/new"
basket_settings "$ini" 800 100 "Old|$work/old|0|"
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "kept words" "<b>x</b>" "https://example.org/" "Example" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 20
start_basket "$ini"

basket_menu o
options=$(window_titled "$basket_pid" 选项 10)
# "+" in the targets group (16,16), at 304,24 inside it.
xdotool mousemove --window "$options" 336 52 click 1
window_titled "$basket_pid" 目标项 10 >/dev/null
sleep 0.5
xdotool type --delay 30 "New"
xdotool key Tab
xdotool type --delay 10 "$work/new"
xdotool key Return   # the target item dialog's OK
sleep 1
xdotool key Return   # the Options dialog's OK
in_file() { tr -d '\r' <"$ini" | grep -qx "Target_1=New"; }
check "OK writes the new target to the file" wait_until 10 in_file

kill -TERM "$basket_pid"
check "SIGTERM ends the basket" wait_gone "$basket_pid" 10
check "the target is still in the file" in_file

start_basket "$ini"
basket_menu t 1     # Targets, then (&1). New
drag 100 25 827 127
check "the restarted basket saves into the new target" wait_for "$work/new/kept words.txt" 10

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
