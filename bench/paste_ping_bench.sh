#!/usr/bin/env bash
# How the running basket answers while it pastes from a selection owner that never answers:
# under a private Xvfb, wm_ping sends _NET_WM_PING to the basket's window every 5 ms while the
# basket is asked to paste the clipboard (Ctrl+V) and the primary selection (a middle click),
# each owned by a program that ignores every request, until the basket's message about the
# owner shows. Prints the longest round trip and the time to the message for each.
#
# bench/paste_ping_bench.sh [BUILD_DIR]     (default: build; needs app/dropbasket, bench/wm_ping
#                                            and tests/e2e/stalled_owner)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
DROPBASKET_BINARY="$build/app/dropbasket"
mkdir -p "$work/target"
basket_settings "$work/settings.ini" 800 100 "t|$work/target|0|"

for selection in CLIPBOARD PRIMARY; do
    "$build/tests/e2e/stalled_owner" "$selection" >"$work/owner-$selection.log" &
    owner_pid=$!
    pids+=("$owner_pid")
    wait_for_line "$work/owner-$selection.log" ready 20 || { echo "the stalled owner did not start"; exit 1; }
    start_basket "$work/settings.ini"

    "$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
    ping_pid=$!
    sleep 0.3
    xdotool mousemove --window "$window" 27 27
    sleep 0.2
    start=$(date +%s.%N)
    if [ "$selection" = CLIPBOARD ]; then
        xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
        xdotool key ctrl+v
    else
        xdotool click 2
    fi
    box=$(window_titled "$basket_pid" "错误" 20) || box=
    seconds=$(echo "$start $(date +%s.%N)" | awk '{ printf "%.2f", $2 - $1 }')
    kill -INT "$ping_pid"
    wait "$ping_pid" || true
    read -r longest pings unanswered <"$work/ping.txt"
    printf '%-9s stalled owner pasted: longest round trip %6s ms (%s pings, %s unanswered); message after %s s%s\n' \
        "$selection" "$longest" "$pings" "$unanswered" "$seconds" "$([ -n "$box" ] || echo ' (no message)')"
    kill "$basket_pid" "$owner_pid"
    wait "$basket_pid" "$owner_pid" 2>/dev/null || true
done
