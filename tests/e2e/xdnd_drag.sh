# Helpers for real XDND drags under an X server without a window manager; source this file.

# drag FROM_X FROM_Y TO_X TO_Y: press, nudge, move in steps to 3 px past the target, come back,
# release. Without the pauses no drop arrives.
drag() {
    local fx=$1 fy=$2 tx=$3 ty=$4 i
    xdotool mousemove "$fx" "$fy"; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    xdotool mousemove $((fx + 5)) $((fy + 5)); sleep 0.05
    xdotool mousemove $((fx + 12)) $((fy + 12)); sleep 0.05
    for i in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((fx + 12 + (tx + 3 - fx - 12) * i / 10)) $((fy + 12 + (ty + 3 - fy - 12) * i / 10))
        sleep 0.05
    done
    sleep 0.2
    xdotool mousemove "$tx" "$ty"; sleep 0.3
    xdotool mouseup 1; sleep 0.5
}

# ctrl_drag FROM_X FROM_Y TO_X TO_Y: a drag with Ctrl held from the press to the release, as the
# basket's picture needs to drag its last drop out.
ctrl_drag() { xdotool keydown ctrl; drag "$@"; xdotool keyup ctrl; }

# wait_for FILE [SECONDS]: until FILE exists.
wait_for() {
    local file=$1 tries=$(( ${2:-10} * 10 ))
    while [ ! -e "$file" ] && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    [ -e "$file" ]
}

# wait_for_line FILE LINE [SECONDS]: until FILE holds LINE as a whole line.
wait_for_line() {
    local file=$1 line=$2 tries=$(( ${3:-10} * 10 ))
    while ! grep -qxF -- "$line" "$file" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    grep -qxF -- "$line" "$file" 2>/dev/null
}
