#!/usr/bin/env bash
# A drop with no target is refused at once: the dragging program's drag has ended before the
# "no target" box appears, and Yes in the box opens Options.
set -euo pipefail
source "$E2E_DIR/lib.sh"

ini="$work/dropbasket.ini"
basket_settings "$ini" 800 100
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "lost words" "<b>x</b>" "https://example.org/" "Example" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 20
start_basket "$ini"

drag 100 25 827 127
box=$(window_titled "$basket_pid" 错误 10) || box=""
check "the box appears" test -n "$box"
check "nothing was saved" test ! -e "$work/lost words.txt"
# Read once the box is there: a box inside the drop would still hold the drag.
check "the drag had ended before the box" grep -q "^end text\|^failed text" "$work/source.log"
xdotool key Return   # Yes, the default
options_open() { window_titled "$basket_pid" 选项 10 >/dev/null; }
check "Yes opens Options" options_open

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
