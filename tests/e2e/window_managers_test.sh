#!/usr/bin/env bash
# The basket under each window manager a Linux desktop may run, and under none: it starts at its
# saved position, takes a real drop from a GTK program at once, moves up, left, down and right to
# where it is dragged, stores where it really stands on Exit and on SIGTERM, stays above other
# windows, and keeps out of taskbars exactly when NoTaskBar says so.
# WINDOW_MANAGERS="openbox i3" runs only those rows.
set -euo pipefail
source "$E2E_DIR/lib.sh"

# name | command line (CONFIG stands for a private configuration file) | Debian package
table=(
    "none||"
    "openbox|openbox --config-file CONFIG|openbox"
    "xfwm4|xfwm4 --compositor=off|xfwm4"
    "fluxbox|fluxbox -rc CONFIG|fluxbox"
    "icewm|icewm|icewm"
    "marco|marco --no-composite|marco"
    "metacity|metacity --no-composite|metacity"
    "kwin|kwin_x11|kwin-x11"
    "mutter|mutter --x11|mutter"
    "i3|i3 -c CONFIG|i3-wm"
    "awesome|awesome|awesome"
)

ini="$work/dropbasket.ini"
target="$work/target"
skipped=()

# Private configurations: what each window manager reads first, kept to its defaults.
mkdir -p "$work/config"
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$work/config/openbox"
printf 'session.screen0.toolbar.visible: false\n' >"$work/config/fluxbox"
printf 'font pango:monospace 8\nbar {\n    status_command true\n}\n' >"$work/config/i3"

root_property() { xprop -root "$1" 2>/dev/null | awk '{print $NF}'; }

# start_window_manager NAME COMMAND: starts it with a private home and waits until it has
# announced itself (_NET_SUPPORTING_WM_CHECK naming a window that exists).
start_window_manager() {
    local name=$1 command=$2 home="$work/home-$1" runtime="$work/run-$1" check
    mkdir -p "$home" "$runtime"
    chmod 700 "$runtime"
    command=${command//CONFIG/$work/config/$name}
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime" \
        dbus-run-session -- $command >"$work/wm-$name.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    for _ in $(seq 200); do
        check=$(root_property _NET_SUPPORTING_WM_CHECK)
        if [[ $check == 0x* ]] && xwininfo -id "$check" >/dev/null 2>&1; then return 0; fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

stop_window_manager() {
    end_processes "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
    # What the next one announces must be its own.
    xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null || true
}

# The basket frame's top-left on the X server: the window that holds it among the root's
# children (the manager's frame), less the frame extents where the basket is not reparented.
root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')
position() {
    local frame=$window parent x y extents left=0 top=0
    while parent=$(xwininfo -tree -id "$frame" | awk '/Parent window id:/ {print $4}') && [ "$parent" != "$root_id" ]; do
        frame=$parent
    done
    read -r x y < <(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                               END {print x, y}')
    if [ "$frame" = "$window" ]; then
        extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
        if [ -n "$extents" ]; then IFS=', ' read -r left _ top _ <<<"$extents"; fi
    fi
    echo "$((x - left)) $((y - top))"
}

# at X Y: the basket stands there within 5 s.
at() {
    for _ in $(seq 50); do
        [ "$(position)" = "$1 $2" ] && return 0
        sleep 0.1
    done
    echo "     at $(position), expected $1 $2"
    return 1
}

# move_basket DX DY: drags the basket's picture by DX, DY with the left button.
move_basket() {
    local x y i
    read -r x y < <(position)
    x=$((x + 27)) y=$((y + 27))
    xdotool mousemove "$x" "$y"; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    for i in 1 2 3 4 5; do
        xdotool mousemove $((x + $1 * i / 5)) $((y + $2 * i / 5))
        sleep 0.1
    done
    sleep 0.2
    xdotool mouseup 1; sleep 0.3
}

# quick_drag FROM_X FROM_Y TO_X TO_Y: drag's press, nudges, steps and release with shorter pauses,
# so the drop comes within two seconds of the basket's window showing.
quick_drag() {
    local fx=$1 fy=$2 tx=$3 ty=$4 i
    xdotool mousemove "$fx" "$fy" sleep 0.1 mousedown 1 sleep 0.1 \
        mousemove $((fx + 5)) $((fy + 5)) sleep 0.05 mousemove $((fx + 12)) $((fy + 12)) sleep 0.05
    for i in 1 2 3 4 5; do
        xdotool mousemove $((fx + 12 + (tx + 3 - fx - 12) * i / 5)) $((fy + 12 + (ty + 3 - fy - 12) * i / 5)) sleep 0.05
    done
    xdotool sleep 0.1 mousemove "$tx" "$ty" sleep 0.2 mouseup 1
}

states() { xprop -id "$window" _NET_WM_STATE; }
has_state() { grep -q "_NET_WM_STATE_$1" <<<"$(states)"; }
# has_state_where_supported STATE: set, unless a running manager lists no such state and took it
# out (awesome keeps only the states it knows).
has_state_where_supported() {
    has_state "$1" && return 0
    [ -n "$wm_pid" ] && ! xprop -root _NET_SUPPORTED | grep -q "_NET_WM_STATE_$1" && { echo "     the manager does not support $1"; return 0; }
    return 1
}
lacks_state() { ! has_state "$1"; }
ini_value() { tr -d '\r' <"$ini" | awk -F= -v key="$1" '$1 == key {print $2; exit}'; }
stored_at() { [ "$(ini_value PosLeft) $(ini_value PosTop)" = "$1 $2" ] || { echo "     stored $(ini_value PosLeft) $(ini_value PosTop)"; return 1; }; }

# The drag source: its "text" row starts 25 px into its window, wherever the manager put it.
source_text_row() {
    local source x y
    source=$(find_window 20 --name '^gtk drag source$')
    read -r x y < <(xwininfo -id "$source" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                                 END {print x, y}')
    echo "$((x + 100)) $((y + 25))"
}

run_cases() {
    local name=$1 sx sy started
    rm -rf "$target" "$ini"
    mkdir -p "$target"
    basket_settings "$ini" 900 100 "Drops|$target|0|"

    /usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "first drop" "<b>x</b>" "https://example.org/" "Example" \
        >"$work/source-$name.log" 2>&1 &
    local source_pid=$!
    pids+=("$source_pid")
    wait_for_line "$work/source-$name.log" ready 20
    read -r sx sy < <(source_text_row)

    # The drop starts as soon as the window is there, before anything has moved it.
    started=$(date +%s%N)
    "$DROPBASKET_BINARY" --settings "$ini" --update-url http://127.0.0.1:9/update/qev.htm >"$work/basket.log" 2>&1 &
    basket_pid=$!
    pids+=("$basket_pid")
    window=$(window_of "$basket_pid")
    shown=$(date +%s%N)
    quick_drag "$sx" "$sy" 927 127
    echo "     drop released $(( ($(date +%s%N) - started) / 1000000 )) ms after the start," \
         "$(( ($(date +%s%N) - shown) / 1000000 )) ms after the window showed"
    sleep 0.5   # as drag does: the source lets the pointer go
    check "$name: starts at its saved position" at 900 100
    check "$name: a drop right after the start is saved" wait_for "$target/first drop.txt" 10
    check "$name: the source saw its drop taken" wait_for_line "$work/source-$name.log" "end text copy"
    check "$name: kept above other windows" has_state ABOVE
    check "$name: out of the taskbar with NoTaskBar=1" has_state SKIP_TASKBAR
    check "$name: out of the pager with NoTaskBar=1" has_state_where_supported SKIP_PAGER

    move_basket 0 -60
    check "$name: moves up" at 900 40
    move_basket -100 0
    check "$name: moves left" at 800 40
    move_basket 0 30
    check "$name: moves down" at 800 70
    move_basket 40 0
    check "$name: moves right" at 840 70

    basket_menu x
    check "$name: Exit ends the basket" wait_gone "$basket_pid" 10
    check "$name: Exit stores where the basket stands" stored_at 840 70

    # With a taskbar button, and ended as a logout ends it.
    sed -i 's/^NoTaskBar=1/NoTaskBar=0/' "$ini"
    start_basket "$ini"
    check "$name: starts where Exit left it" at 840 70
    check "$name: kept above with a taskbar button" has_state ABOVE
    check "$name: in the taskbar with NoTaskBar=0" lacks_state SKIP_TASKBAR
    move_basket -40 -30
    check "$name: moves with a taskbar button" at 800 40
    kill -TERM "$basket_pid"
    check "$name: SIGTERM ends the basket" wait_gone "$basket_pid" 10
    check "$name: SIGTERM stores where the basket stands" stored_at 800 40

    end_processes "$source_pid"
    wait "$source_pid" 2>/dev/null || true
}

wanted=" ${WINDOW_MANAGERS:-} "
for row in "${table[@]}"; do
    IFS='|' read -r name command package <<<"$row"
    [ "$wanted" = "  " ] || [[ $wanted == *" $name "* ]] || continue
    if [ -n "$package" ] && ! command -v "${command%% *}" >/dev/null; then
        skipped+=("$name (Debian's $package is not installed)")
        continue
    fi
    wm_pid=""
    if [ -n "$command" ] && ! start_window_manager "$name" "$command"; then
        skipped+=("$name (it did not announce itself under Xvfb within 20 s: $(tail -n 1 "$work/wm-$name.log"))")
        stop_window_manager
        continue
    fi
    echo "---- $name"
    run_cases "$name"
    [ -z "$wm_pid" ] || stop_window_manager
done

for reason in "${skipped[@]}"; do echo "SKIP $reason"; done
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
