#!/usr/bin/env bash
# What the running basket records of a real drag: a link dragged from a GTK program is listed by
# `recent` with its link and the program it came from, and the shortcut carries its address.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/notes" "$work/files"
printf 'a' >"$work/files/a.txt"
link='https://example.com/path/page?q=1'
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "text" "<b>x</b>" "$link" "Example" "$work/files/a.txt" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 15 || { echo "GTK source did not start"; cat "$work/source.log"; exit 1; }
basket_settings "$work/settings.ini" 800 100 "Notes|$work/notes|0|"
start_basket "$work/settings.ini"

drag 200 125 827 127
check "the link is saved" wait_for "$work/notes/example.com.url"

# recorded NAME: until recent lists a newest drop naming NAME; the basket records on a thread of its own.
recorded() {
    local tries=100
    until "$DROPBASKET_BINARY" recent --settings "$work/settings.ini" --json -n 1 >"$work/recent.json" &&
        grep -qF "$1" "$work/recent.json"; do
        tries=$((tries - 1)); [ $tries -gt 0 ] || return 1; sleep 0.1
    done
}
check "the drop is in the history" recorded example.com.url
check "... with its link and the dragging program" /usr/bin/python3 - "$work/recent.json" "$link" <<'PY'
import json, sys
drop = json.loads(open(sys.argv[1], encoding="utf-8").readline())
assert drop["origin"] == sys.argv[2], drop
assert drop["source"] and "gtk_drag_source" in drop["source"].lower(), drop
PY
check "the shortcut carries its address" /usr/bin/python3 -c '
import os, sys
assert os.getxattr(sys.argv[1], "user.xdg.origin.url").decode() == sys.argv[2]
' "$work/notes/example.com.url" "$link"

# A paste after the drag is no drag: it names no dragging program.
printf 'pasted words' | xclip -selection clipboard -t UTF8_STRING -i
sleep 1.2  # the "dropped" picture takes no clicks while it shows
basket_menu p
check "the paste is saved" wait_for "$work/notes/pasted words.txt"
check "the paste is in the history" recorded "pasted words.txt"
check "... without a dragging program" /usr/bin/python3 -c '
import json, sys
assert json.loads(open(sys.argv[1]).readline())["source"] is None
' "$work/recent.json"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
