#!/usr/bin/env bash
# How the running basket answers while a 200 MB picture is dragged over it and away again without
# being dropped: under a private Xvfb, wm_ping sends _NET_WM_PING to the basket's window every
# 5 ms from before the drag until after it ended elsewhere. Prints the longest round trip and
# whether the source was asked for the picture's bytes (it should not be: nothing was dropped).
#
# bench/drag_over_ping_bench.sh [BUILD_DIR] [MIB]     (default: build, 200)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
mib=${2:-200}
DROPBASKET_BINARY="$build/app/dropbasket"
mkdir -p "$work/target"
basket_settings "$work/settings.ini" 800 100 "t|$work/target|0|"
# PNG's signature, then filler: the name of the type is all a drag passing over may look at.
{ printf '\x89PNG\r\n\x1a\n'; head -c $((mib * 1024 * 1024)) /dev/zero; } >"$work/picture.png"

start_basket "$work/settings.ini"
/usr/bin/python3 "$here/offer_drag_source.py" "image/png=$work/picture.png" >"$work/source.log" 2>&1 &
pids+=("$!")
wait_for_line "$work/source.log" ready 30 || { echo "the picture source did not start"; cat "$work/source.log"; exit 1; }
sleep 0.5

"$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
ping_pid=$!
sleep 0.3
# Press on the source, cross the basket slowly, hover, then let go far from it.
xdotool mousemove 200 25; sleep 0.2
xdotool mousedown 1; sleep 0.2
xdotool mousemove 205 30; sleep 0.05
xdotool mousemove 212 37; sleep 0.05
for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((212 + (827 - 212) * i / 10)) $((37 + (127 - 37) * i / 10)); sleep 0.05
done
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((817 + i * 2)) $((117 + i * 2)); sleep 0.1; done
for i in 1 2 3 4 5; do xdotool mousemove $((837 + i * 60)) $((137 + i * 90)); sleep 0.05; done
xdotool mouseup 1
sleep 1
kill -INT "$ping_pid"
wait "$ping_pid" || true
read -r longest pings unanswered <"$work/ping.txt"
asked=$(grep -c '^asked' "$work/source.log" || true)
printf '%s MiB picture dragged over the basket and away: longest round trip %s ms (%s pings, %s unanswered); source asked for the data %s times; %s\n' \
    "$mib" "$longest" "$pings" "$unanswered" "$asked" "$(grep '^end' "$work/source.log" || echo 'no drag end')"
