#!/usr/bin/env bash
# Dragging saved files out of the basket under Xvfb, without a window manager and under openbox:
# Ctrl + a left drag on the picture drags the last drop's files into pcmanfm, which copies them
# (the originals stay), as does a shelf row; Ctrl+C on the basket, then a paste in pcmanfm, copies
# them too; a GTK text entry takes the text of a text drop; and the basket saves nothing of its
# own drag dropped back onto it.
set -euo pipefail
source "$E2E_DIR/lib.sh"

# focus WINDOW: gives it the keyboard, as a click would: through the window manager when one
# runs, else directly. Without either the keys go to whatever window the pointer is over.
focus() {
    if [ -n "${wm:-}" ]; then xdotool windowactivate --sync "$1"; else xdotool windowfocus --sync "$1"; fi
}
focused_is() { [ "$(xdotool getwindowfocus)" = "$1" ]; }
clipboard_offers() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"; }
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
shelf_closed() { local w; w=$(search_windows --onlyvisible --name '^最近保存$') && [ -z "$w" ]; }
# same A B: file B holds A's bytes.
same() { cmp -s "$1" "$2"; }
# place WINDOW: sets X, Y, WIDTH and HEIGHT to where the window's own area stands on the screen
# (xdotool counts a window manager's frame in twice).
place() {
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "X=" $NF} /Absolute upper-left Y/ {print "Y=" $NF}
                                   /^ *Width:/ {print "WIDTH=" $NF} /^ *Height:/ {print "HEIGHT=" $NF}')"
}
# fm_watches PID FOLDER: pcmanfm has taken FOLDER up: it watches it for changes (inotify), which
# it starts on loading it, so a drop there has a folder to go to.
fm_watches() {
    local ino fd
    ino=$(printf '%x' "$(stat -c %i "$2")")
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = anon_inode:inotify ] &&
            grep -q "ino:$ino " "/proc/$1/fdinfo/${fd##*/}" 2>/dev/null && return 0
    done
    return 1
}
# visible_window TITLE: the visible window with exactly that title.
visible_window() { find_window 20 --onlyvisible --name "^$1\$"; }

run_cases() {  # run_cases LABEL
    local label=$1 dir="$work/$1" fm fm_pid X Y WIDTH HEIGHT on_x on_y drop_x drop_y before shelf entry
    mkdir -p "$dir/notes" "$dir/out"
    basket_settings "$dir/settings.ini" 800 100 "Notes|$dir/notes|0|"
    start_basket "$dir/settings.ini"
    place "$window"
    on_x=$((X + 27)) on_y=$((Y + 27))
    "$DROPBASKET_BINARY" drop --settings "$dir/settings.ini" --text "hello shelf" >/dev/null

    # --- into pcmanfm, from the basket and from the shelf ---------------------------------------
    if ! start_pcmanfm "$dir/out"; then
        check "$label: pcmanfm shows its window" false
        stop_basket
        return
    fi
    fm_pid=${pids[-1]}
    check "$label: pcmanfm has loaded the folder" wait_until 30 fm_watches "$fm_pid" "$dir/out"
    fm=$(visible_window out)
    place "$fm"
    # In its folder view, right of the side pane and clear of the shelf, which opens beside the
    # basket.
    drop_x=$((X + 250)) drop_y=$((Y + HEIGHT - 100))
    ctrl_drag "$on_x" "$on_y" "$drop_x" "$drop_y"
    check "$label: pcmanfm copied the file dragged from the basket" wait_for "$dir/out/hello shelf.txt"
    check "$label: ... with its bytes" wait_until 10 same "$dir/notes/hello shelf.txt" "$dir/out/hello shelf.txt"
    check "$label: ... and the original is still in place" test -f "$dir/notes/hello shelf.txt"

    "$DROPBASKET_BINARY" drop --settings "$dir/settings.ini" --text "from the shelf" >/dev/null
    basket_menu r
    if shelf=$(window_titled "$basket_pid" "最近保存"); then
        place "$shelf"
        # The newest row is the first, under the filter field and the list's header.
        drag $((X + 60)) $((Y + 68)) "$drop_x" "$drop_y"
        check "$label: pcmanfm copied the file dragged from the shelf" wait_for "$dir/out/from the shelf.txt"
        check "$label: ... and the original is still in place" test -f "$dir/notes/from the shelf.txt"
        focus "$shelf"; xdotool key Escape
        check "$label: Esc closes the shelf" wait_until 5 shelf_closed
    else
        check "$label: the shelf opens" false
    fi

    # --- Ctrl+C on the basket, then a paste in pcmanfm -------------------------------------------
    "$DROPBASKET_BINARY" drop --settings "$dir/settings.ini" --text "copied on the basket" >/dev/null
    focus "$window"
    check "$label: the basket has the keyboard" wait_until 5 focused_is "$window"
    xdotool key ctrl+c
    check "$label: Ctrl+C puts files on the clipboard as file managers do" \
        wait_until 10 clipboard_offers x-special/gnome-copied-files
    focus "$fm"
    check "$label: pcmanfm has the keyboard" wait_until 5 focused_is "$fm"
    xdotool key ctrl+v
    check "$label: a paste in pcmanfm copies the file" wait_for "$dir/out/copied on the basket.txt"
    check "$label: ... with its bytes" \
        wait_until 10 same "$dir/notes/copied on the basket.txt" "$dir/out/copied on the basket.txt"
    check "$label: ... and the original is still in place" test -f "$dir/notes/copied on the basket.txt"
    end_processes "$fm_pid"
    wait_gone "$fm_pid" 10 || true

    # --- into a GTK text entry ------------------------------------------------------------------
    /usr/bin/python3 "$E2E_DIR/gtk_text_entry.py" "$dir/entry.txt" >"$dir/entry.log" 2>&1 &
    pids+=($!)
    local entry_pid=$!
    if entry=$(window_of "$entry_pid"); then
        place "$entry"
        ctrl_drag "$on_x" "$on_y" $((X + 60)) $((Y + 20))
        check "$label: the GTK entry took the text of the text drop" \
            wait_until 10 same "$dir/notes/copied on the basket.txt" "$dir/entry.txt"
    else
        check "$label: the GTK entry shows" false
    fi
    end_processes "$entry_pid"

    # --- back onto the basket -------------------------------------------------------------------
    before=$(ls "$dir/notes" | wc -l)
    ctrl_drag "$on_x" "$on_y" $((on_x + 13)) $((on_y + 13))
    # A paste after it is saved after anything that drop would have saved: once its file stands,
    # the drag's would too.
    printf 'pasted after' | xclip -selection clipboard -i
    wait_until 5 clipboard_is "pasted after" || true
    focus "$window"
    xdotool key ctrl+v
    check "$label: the paste after the drag is saved" wait_for "$dir/notes/pasted after.txt"
    check "$label: a drag of its own dropped onto the basket saves nothing" \
        [ "$(ls "$dir/notes" | wc -l)" = $((before + 1)) ]
    check "$label: the basket still runs" kill -0 "$basket_pid"
    stop_basket
}

run_cases none

installed() { command -v "$1" >/dev/null; }
if check "openbox is installed (scripts/deps.sh --test)" installed openbox; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wm=openbox
    check "openbox runs" wait_until 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
    run_cases openbox
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ] || { echo "--- basket log"; cat "$work/basket.log"; echo "--- pcmanfm log"; cat "$work/fm.log"; }
[ "$failures" -eq 0 ]
