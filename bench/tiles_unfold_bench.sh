#!/usr/bin/env bash
# How soon the target tiles are on screen once a drag lingers over the basket, and how the basket
# answers meanwhile: under a private Xvfb, a GTK drag is carried next to the basket, then the
# pointer is moved onto it and the time to the tiles' MapNotify is taken, against the 500 ms the
# drag must linger. wm_ping sends _NET_WM_PING to the basket every 5 ms throughout. Five rounds.
#
# bench/tiles_unfold_bench.sh [BUILD_DIR]     (default: build)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
DROPBASKET_BINARY="$build/app/dropbasket"
mkdir -p "$work/a" "$work/b" "$work/c"
basket_settings "$work/settings.ini" 800 100 "A|$work/a|0|" "B|$work/b|0|" "C|$work/c|0|"
start_basket "$work/settings.ini"
tiles=$(search_windows --name '^选择目标$' | head -1)
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "bench" "<b>x</b>" "https://example.com/" "Example" >"$work/source.log" 2>&1 &
pids+=("$!")
wait_for_line "$work/source.log" ready 15 || { echo "the GTK source did not start"; exit 1; }

"$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
ping_pid=$!
times=()
for round in 1 2 3 4 5; do
    xdotool mousemove 200 25; sleep 0.2
    xdotool mousedown 1; sleep 0.2
    xdotool mousemove 205 30; sleep 0.05
    xdotool mousemove 212 37; sleep 0.05
    for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((212 + (760 - 212) * i / 10)) $((37 + (127 - 37) * i / 10)); sleep 0.05; done
    sleep 0.3
    times+=("$("$build/bench/map_after_warp" "$tiles" 827 127)")
    xdotool mousemove 400 600; sleep 0.6
    xdotool mouseup 1; sleep 0.8
done
kill -INT "$ping_pid"
wait "$ping_pid" || true
read -r longest pings unanswered <"$work/ping.txt"
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n 3p)
echo "tiles mapped after the drag reached the basket (ms): ${times[*]}"
awk -v m="$median" 'BEGIN { printf "median %.1f ms against the 500 ms linger: %.3f x (on screen %.1f ms after the linger; target <= 100)\n", m, m / 500, m - 500 }'
echo "longest _NET_WM_PING round trip while unfolding: $longest ms ($pings pings, $unanswered unanswered; target <= 100)"
