#!/usr/bin/env bash
# What a drop asks its source for: under a private Xvfb, a GTK source offers a short text and a
# 50 MiB page selection (text/plain and text/html), and the selection is dropped onto a basket
# whose target saves text. Only the text is saved, so only the text should cross. Prints the
# types the source was asked for, the bytes that crossed, and the longest _NET_WM_PING round
# trip while the drop was taken (wm_ping every 5 ms). With a second binary, the same drop is
# measured against it first, for a before-and-after in one run.
#
# bench/drop_formats_bench.sh [BUILD_DIR] [OTHER_DROPBASKET]     (default: build; needs bench/wm_ping)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
other=${2:-}
printf 'dropped words\n' >"$work/words.txt"
{ printf '<html><body>'; head -c $((50 * 1024 * 1024)) /dev/zero | tr '\0' 'w'; printf '</body></html>'; } >"$work/page.html"

/usr/bin/python3 "$here/offer_drag_source.py" "text/plain=$work/words.txt" "text/html=$work/page.html" \
    >>"$work/source.log" 2>&1 &
pids+=("$!")
wait_for_line "$work/source.log" ready 30 || { echo "the source did not start"; cat "$work/source.log"; exit 1; }

# measure LABEL BINARY: one drop onto a fresh basket run by BINARY.
measure() {
    local label=$1 DROPBASKET_BINARY=$2 target="$work/target-$1" asked bytes longest pings unanswered
    mkdir -p "$target"
    basket_settings "$work/settings-$label.ini" 800 100 "t|$target|0|"
    start_basket "$work/settings-$label.ini"
    : >"$work/source.log"
    "$build/bench/wm_ping" "$window" 5 >"$work/ping-$label.txt" &
    local ping_pid=$!
    sleep 0.3
    drag 200 25 827 127
    wait_for "$target/dropped words.txt" 30 || echo "  ($label: the text was not saved)"
    sleep 0.3
    kill -INT "$ping_pid"
    wait "$ping_pid" || true
    kill "$basket_pid"
    wait_gone "$basket_pid" 5 || true
    read -r longest pings unanswered <"$work/ping-$label.txt"
    asked=$(sed -n 's/^asked //p' "$work/source.log" | sort -u | tr '\n' ' ')
    bytes=0
    grep -qx "asked text/plain" "$work/source.log" && bytes=$((bytes + $(stat -c %s "$work/words.txt")))
    grep -qx "asked text/html" "$work/source.log" && bytes=$((bytes + $(stat -c %s "$work/page.html")))
    printf '%-6s asked for: %-22s %9d bytes crossed; longest round trip %6s ms (%s pings, %s unanswered)\n' \
        "$label" "${asked:-nothing}" "$bytes" "$longest" "$pings" "$unanswered"
}

[ -z "$other" ] || measure other "$other"
measure this "$build/app/dropbasket"
