#!/usr/bin/env bash
# Real drags from a GTK program that linger over the basket: the targets unfold as tiles, and a
# drop on a tile saves into that tile's target for that drop only; a quick drop saves into the
# current target; lingering and leaving saves nothing and folds the tiles; Shift at the drop asks
# with a menu. Without a window manager, then under openbox when it is installed.
set -euo pipefail
source "$E2E_DIR/lib.sh"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
basket_x=800 basket_y=100
on_basket_x=$((basket_x + 27)) on_basket_y=$((basket_y + 27))

/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "tile text" "<b>x</b>" "https://example.com/" "Example" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 15 || { echo "GTK source did not start"; cat "$work/source.log"; exit 1; }
# without a window manager the keyboard's focus stays on the root window: the source never sees Shift

tiles_window() { search_windows --onlyvisible --name '^选择目标$' | head -1; }
wait_tiles_shown() { local i; for i in $(seq 50); do [ -n "$(tiles_window)" ] && return 0; sleep 0.1; done; return 1; }
wait_tiles_gone() { local i; for i in $(seq 10); do [ -z "$(tiles_window)" ] && return 0; sleep 0.1; done; return 1; }

# start_drag: presses on the text row and carries the drag onto the basket.
start_drag() {
    xdotool mousemove 200 25; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    xdotool mousemove 205 30; sleep 0.05
    xdotool mousemove 212 37; sleep 0.05
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((212 + (on_basket_x - 212) * i / 10)) $((37 + (on_basket_y - 37) * i / 10))
        sleep 0.05
    done
}
# linger: stays over the basket for 700 ms, as a hand does, moving a pixel now and then.
linger() {
    local i
    for i in 1 2 3 4 5 6 7; do xdotool mousemove $((on_basket_x + i % 2)) "$on_basket_y"; sleep 0.1; done
}
# move_to X Y: carries the drag there in steps.
move_to() {
    local x0 y0 i
    eval "$(xdotool getmouselocation --shell)"
    x0=$X y0=$Y
    for i in 1 2 3 4 5 6 7 8; do xdotool mousemove $((x0 + ($1 - x0) * i / 8)) $((y0 + ($2 - y0) * i / 8)); sleep 0.05; done
    sleep 0.2
    xdotool mousemove $(( $1 + 1 )) "$2"; sleep 0.2
    xdotool mousemove "$1" "$2"; sleep 0.3
}
release() { xdotool mouseup 1; sleep 0.5; }
# tile_centre_of COUNT N: the centre of tile N of COUNT, from the tiles window's geometry (equal
# shares, top to bottom).
tile_centre_of() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$(tiles_window)")"
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT * (2 * $2 + 1) / (2 * $1)))"
}
count() { find "$work/$1" -type f | wc -l; }
# shift_drop: a quick drag onto the basket, released with Shift held.
shift_drop() {
    start_drag; sleep 0.1
    xdotool keydown shift; sleep 0.2
    release; xdotool keyup shift
    sleep 0.5
}

run_cases() {  # run_cases LABEL
    local label=$1 t
    for t in a b c; do rm -rf "${work:?}/$t"; mkdir -p "$work/$t"; done
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "A|$work/a|0|" "B|$work/b|0|" "C|$work/c|0|"
    start_basket "$work/settings.ini"

    start_drag; linger
    check "$label: lingering unfolds the tiles" wait_tiles_shown
    read -r x y < <(tile_centre_of 3 2)
    move_to "$x" "$y"; release
    check "$label: a drop on tile 3 saves into its target" wait_for "$work/c/tile text.txt"
    check "$label: nothing went to the current target" test "$(count a)" -eq 0
    check "$label: the tiles fold after the drop" wait_tiles_gone

    drag 200 25 "$on_basket_x" "$on_basket_y"
    check "$label: a quick drop saves into the current target, unchanged" wait_for "$work/a/tile text.txt"
    check "$label: a quick drop never shows the tiles" test -z "$(tiles_window)"

    start_drag; linger
    wait_tiles_shown || true
    move_to 400 600; sleep 0.5
    check "$label: leaving folds the tiles within a second" wait_tiles_gone
    release
    sleep 0.5
    check "$label: lingering and leaving saves nothing" test "$(( $(count a) + $(count b) + $(count c) ))" -eq 2

    if [ "$label" = "no window manager" ]; then
        shift_drop; xdotool key 1
        check "$label: Shift at the drop asks, and the pick is where it goes" wait_for "$work/b/tile text.txt"
        shift_drop; xdotool key Escape; sleep 1
        check "$label: Esc in the menu saves nothing" test "$(( $(count a) + $(count b) + $(count c) ))" -eq 3
    else
        # With the keyboard's focus on it, a GTK program turns Shift into "move", which the basket
        # never accepts: the drop is refused, and nothing is saved or asked.
        : >"$work/source.log"
        shift_drop; sleep 1
        check "$label: a GTK move is refused and saves nothing" test "$(( $(count a) + $(count b) + $(count c) ))" -eq 2
        check "$label: the source was told" grep -aq "failed text" "$work/source.log"
    fi
    stop_basket
}

run_cases "no window manager"

# A file manager's drag: files linger, then go to the second tile, copied.
rm -rf "${work:?}/a" "${work:?}/b"
mkdir -p "$work/shown" "$work/a" "$work/b"
printf 'one\n' >"$work/shown/one.txt"
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "A|$work/a|0|" "B|$work/b|0|"
start_basket "$work/settings.ini"
if start_pcmanfm "$work/shown"; then
    fm_pid=${pids[-1]}
    xdotool mousemove 400 300 click 1; sleep 0.3; xdotool key ctrl+a; sleep 0.3
    xdotool mousemove 207 97; sleep 0.2; xdotool mousedown 1; sleep 0.2
    xdotool mousemove 212 102; sleep 0.05; xdotool mousemove 219 109; sleep 0.05
    move_to "$on_basket_x" "$on_basket_y"; linger
    check "pcmanfm: lingering unfolds the tiles" wait_tiles_shown
    read -r x y < <(tile_centre_of 2 1)
    move_to "$x" "$y"; release
    check "pcmanfm: files dropped on tile 2 are copied there" wait_for "$work/b/one.txt"
    check "pcmanfm: the original stays" test -e "$work/shown/one.txt"
    check "pcmanfm: nothing went to the current target" test "$(count a)" -eq 0
else
    check "pcmanfm showed its window" false
fi
end_processes "${fm_pid:-}"
stop_basket

if command -v openbox >/dev/null; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
    : >"$work/source.log"
    run_cases "openbox"
else
    echo "skip openbox: not installed"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ] || { echo "--- basket log"; cat "$work/basket.log"; echo "--- source log"; cat "$work/source.log"; }
[ "$failures" -eq 0 ]
