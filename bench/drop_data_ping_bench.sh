#!/usr/bin/env bash
# How the basket answers while a drop's data comes from a GTK program: a 50 MB PNG handed over
# as data (image/png, in pieces), and the same picture from a source that lets the drop wait 8 s
# before it answers. Under a private Xvfb, wm_ping sends _NET_WM_PING to the basket's window every
# 5 ms from before the drag until the picture is saved (or 20 s have passed), and the longest round
# trip is printed with whether the picture was saved whole and by when after the release (the
# drag helper returns half a second after it, so no figure is below 500 ms).
# Given another build's dropbasket (main's, built beside), it is measured first, for a before and
# after in one run; the ratio is after / before of the longest round trip.
#
# bench/drop_data_ping_bench.sh [BUILD_DIR] [OTHER_DROPBASKET]
set -euo pipefail
other=${2:-}
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/target"

basket_x=800 basket_y=100

# 4096 x 4096 pixels of noise, stored: about 50 MB that no compression makes smaller.
/usr/bin/python3 - "$work/picture.png" <<'PY'
import os, struct, sys, zlib
width = height = 4096
rows = b"".join(b"\0" + os.urandom(width * 3) for _ in range(height))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))
PY
bytes=$(stat -c %s "$work/picture.png")

# measure BINARY STALL: prints "longest_ms saved|not-saved ms_until_saved".
measure() {
    local binary=$1 stall=$2 copy="" start ping_pid longest pings unanswered saved_at=""
    rm -rf "$work/target" && mkdir "$work/target"
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$work/target|0|"
    DROPBASKET_BINARY=$binary start_basket "$work/settings.ini"
    /usr/bin/python3 "$here/offer_drag_source.py" "--stall=$stall" "image/png=$work/picture.png" >"$work/source.log" 2>&1 &
    local source_pid=$!
    pids+=("$source_pid")
    wait_for_line "$work/source.log" ready 15 || { echo "the GTK source did not start"; exit 1; }
    sleep 0.5
    "$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
    ping_pid=$!
    sleep 0.3
    drag 200 25 $((basket_x + 27)) $((basket_y + 27))
    # drag returns half a second after the release.
    start=$(echo "$(now)" | awk '{ printf "%.9f", $1 - 0.5 }')
    for _ in $(seq 200); do
        copy=$(find "$work/target" -maxdepth 1 -type f -name '*.png' | head -n 1)
        if [ -n "$copy" ] && [ "$(stat -c %s "$copy")" -eq "$bytes" ] && cmp -s "$copy" "$work/picture.png"; then
            saved_at=$(now)
            break
        fi
        sleep 0.1
    done
    sleep 0.3
    kill -TERM "$ping_pid"
    wait "$ping_pid" || true
    read -r longest pings unanswered <"$work/ping.txt"
    kill "$basket_pid" "$source_pid" 2>/dev/null || true
    wait "$basket_pid" "$source_pid" 2>/dev/null || true
    if [ -n "$saved_at" ]; then
        echo "$longest saved $(ms_between "$start" "$saved_at")"
    else
        echo "$longest not-saved -"
    fi
}

binaries=()
[ -n "$other" ] && binaries+=("before:$other")
binaries+=("after:$build/app/dropbasket")
declare -A longest
for stall in 0 8; do
    for entry in "${binaries[@]}"; do
        label=${entry%%:*} binary=${entry#*:}
        read -r ms saved until < <(measure "$binary" "$stall")
        longest[$label]=$ms
        what="$((bytes / 1000000)) MB PNG as data"
        [ "$stall" = 0 ] || what="$what, source stalls ${stall} s"
        printf '%-6s %-38s longest _NET_WM_PING %6s ms; picture %s (within %s ms of the release)\n' \
            "$label" "$what" "$ms" "$saved" "$until"
    done
    if [ -n "$other" ]; then
        echo "${longest[after]} ${longest[before]}" |
            awk '{ printf "       ratio after / before: %.3f (target: after <= 100 ms)\n", $1 / ($2 > 0 ? $2 : 1) }'
    fi
done
