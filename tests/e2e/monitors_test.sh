#!/usr/bin/env bash
# The basket on two monitors with panels: one wide Xvfb screen split into two RandR monitors,
# the laptop L (0,0 1280 × 1024) left of the primary R (1280,0 1280 × 1024), a dock along the
# bottom of L and a top bar on R published as a window manager would. The basket is placed,
# dragged and snapped within the monitor it is on, outside both panels, and a position on a
# monitor that is gone brings it onto the primary one.
set -euo pipefail
source "$E2E_DIR/lib.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Its own server: wider than with-xvfb.sh's, and kept as it is when clients leave (-noreset),
# or the monitors and the root's properties would go with the last client.
fifo="$work/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 2560x1024x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
pids+=("$!")
read -r display <"$fifo"
export DISPLAY=":$display"

xrandr --setmonitor L 1280/338x1024/270+0+0 screen >/dev/null
xrandr --setmonitor '*R' 1280/338x1024/270+1280+0 none >/dev/null
[ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || fail "monitors: $(xrandr --listmonitors)"

# A 50 pixel dock on L's bottom, a 30 pixel top bar on R; the work area is the whole desktop,
# as a window manager may publish it when panels stand on inner edges.
"$E2E_TOOLS_DIR/deskpanels" --workarea 0,0,2560,1024 \
    --strut 0,0,0,50,0,0,0,0,0,0,0,1279 --strut 0,0,30,0,0,0,0,0,1280,2559,0,0 >"$work/panels.log" 2>&1 &
pids+=("$!")
wait_for_line "$work/panels.log" ready 10 || fail "panels not published: $(cat "$work/panels.log")"

ini="$work/dropbasket.ini"

# start_at LEFT TOP: starts the basket saved at that position, sets basket_pid and window.
start_at() {
    printf '[State]\r\nPosLeft=%s\r\nPosTop=%s\r\n' "$1" "$2" >"$ini"
    start_basket "$ini"
}

stop() {
    kill "$basket_pid" 2>/dev/null || true
    wait_gone "$basket_pid" 5 || true
}

position() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# at X Y: the basket stands there within 5 s.
at() {
    local tries=50
    while [ "$(position)" != "$1 $2" ] && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    [ "$(position)" = "$1 $2" ] || { echo "  basket at $(position), expected $1 $2"; return 1; }
}

# drag_to X Y: drags the picture so that the basket's corner would come to X Y.
drag_to() {
    read -r x y <<<"$(position)"
    xdotool mousemove $((x + 20)) $((y + 20)) sleep 0.2 mousedown 1 sleep 0.2
    xdotool mousemove $(((x + $1) / 2 + 20)) $(((y + $2) / 2 + 20)) sleep 0.2
    xdotool mousemove $(($1 + 20)) $(($2 + 20)) sleep 0.3 mouseup 1
    sleep 0.3
}

start_at 100 990
check "on L it stays on L, above L's dock" at 100 920
stop

start_at 1500 5
check "on R it stays on R, below R's top bar" at 1500 30
drag_to 2500 300
check "dragged near R's right edge it snaps there" at 2506 300
drag_to 2000 36
check "and near R's top bar it snaps below it" at 2000 30
drag_to 600 500
check "dragged across, it lives on L" at 600 500
drag_to 600 1000
check "on L it stops above the dock" at 600 920
stop

start_at 5000 300
check "a position on a monitor that is gone comes back onto the primary R" at 2506 300
stop

start_at -2000 -40
check "so does one left of everything" at 1280 30
stop

[ "$failures" -eq 0 ]
