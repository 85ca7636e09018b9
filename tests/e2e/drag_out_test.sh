#!/usr/bin/env bash
# Dragging saved files out of the basket under Xvfb: Ctrl + a left drag on the picture drags the
# last drop's files into pcmanfm, which copies them (the originals stay), into a GTK text entry,
# which takes the text of a text drop, and back onto the basket, which saves nothing.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/notes" "$work/out"
basket_settings "$work/settings.ini" 800 100 "Notes|$work/notes|0|"
start_basket "$work/settings.ini"
"$DROPBASKET_BINARY" drop --settings "$work/settings.ini" --text "hello shelf" >/dev/null
saved="$work/notes/hello shelf.txt"

# wait_gone_window WINDOW: until the window is no longer shown, at most 5 s.
wait_gone_window() {
    local tries=50
    while xdotool search --onlyvisible --name '^最近保存$' 2>/dev/null | grep -qx "$1" && [ $tries -gt 0 ]; do
        sleep 0.1; tries=$((tries - 1))
    done
    ! xdotool search --onlyvisible --name '^最近保存$' 2>/dev/null | grep -qx "$1"
}

# --- into pcmanfm --------------------------------------------------------------------------------
check "pcmanfm window appears" start_pcmanfm "$work/out"
ctrl_drag 827 127 400 300
check "pcmanfm copied the dragged file" wait_for "$work/out/hello shelf.txt"
check "... with its bytes" cmp -s "$saved" "$work/out/hello shelf.txt"
check "... and the original is still in place" test -f "$saved"

# A row of the shelf drags out the same way.
"$DROPBASKET_BINARY" drop --settings "$work/settings.ini" --text "from the shelf" >/dev/null
basket_menu r
shelf=$(window_titled "$basket_pid" "最近保存") || { echo "no shelf window"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$shelf")"
# The newest row is the first, under the filter field and the list's header.
drag $((X + 60)) $((Y + 68)) 200 300
check "pcmanfm copied the file dragged from the shelf" wait_for "$work/out/from the shelf.txt"
check "... and the original is still in place" test -f "$work/notes/from the shelf.txt"
xdotool windowfocus --sync "$shelf" key Escape
check "Esc closes the shelf" wait_gone_window "$shelf"
saved="$work/notes/from the shelf.txt"  # the last drop now
end_processes "${pids[@]:1}"

# --- into a GTK text entry -------------------------------------------------------------------------
/usr/bin/python3 "$E2E_DIR/gtk_text_entry.py" "$work/entry.txt" >"$work/entry.log" 2>&1 &
pids+=($!)
entry_window=$(timeout 20 xdotool search --sync --limit 1 --name '^entry$')
eval "$(xdotool getwindowgeometry --shell "$entry_window")"
ctrl_drag 827 127 $((X + 60)) $((Y + 20))
# wait_same A B: until file B holds A's bytes, at most 10 s.
wait_same() {
    local tries=100
    while ! cmp -s "$1" "$2" && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    cmp -s "$1" "$2"
}
check "the GTK entry took the text of the text drop" wait_same "$saved" "$work/entry.txt"

# --- back onto the basket -----------------------------------------------------------------------
before=$(ls "$work/notes" | wc -l)
ctrl_drag 827 127 840 140
# Nothing is to happen, so there is no event to wait for: give a drop time to be saved.
sleep 1.5
check "a drag of its own dropped onto the basket saves nothing" [ "$(ls "$work/notes" | wc -l)" = "$before" ]
check "the basket still runs" kill -0 "$basket_pid"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
