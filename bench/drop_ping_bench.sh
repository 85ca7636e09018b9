#!/usr/bin/env bash
# How the running basket answers while it saves a big file dragged onto it from a GTK program:
# under a private Xvfb, wm_ping sends _NET_WM_PING to the basket's window every 5 ms (Qt answers
# on the user-interface thread) from before the drag until the copy is done, and the longest
# round trip is printed for a 512 MiB and a 2 GiB drop, with the time `cp` takes for the same
# bytes beside the basket's own copy time. The files live in a temporary folder under /tmp and
# are removed afterwards.
#
# bench/drop_ping_bench.sh [BUILD_DIR]     (default: build; needs app/dropbasket and bench/wm_ping)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
DROPBASKET_BINARY="$build/app/dropbasket"
mkdir -p "$work/sources" "$work/target"

basket_x=800 basket_y=100
ms_between() { echo "$1 $2" | awk '{ printf "%.0f", ($2 - $1) * 1000 }'; }
now() { date +%s.%N; }

for mib in 512 2048; do
    source_file="$work/sources/big-$mib.bin"
    dd if=/dev/zero of="$source_file" bs=1M count="$mib" status=none
    bytes=$(stat -c %s "$source_file")

    start=$(now); cp "$source_file" "$work/cp.bin"; cp_ms=$(ms_between "$start" "$(now)")
    rm -f "$work/cp.bin"

    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$work/target|0|"
    start_basket "$work/settings.ini"
    /usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" text html http://example.com/ link "$source_file" >"$work/source.log" 2>&1 &
    source_pid=$!
    pids+=("$source_pid")
    wait_for_line "$work/source.log" ready 15 || { echo "the GTK source did not start"; exit 1; }
    sleep 0.5

    "$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
    ping_pid=$!
    sleep 0.3
    drag 200 175 $((basket_x + 27)) $((basket_y + 27))
    copy="$work/target/big-$mib.bin"
    for _ in $(seq 1200); do
        [ -e "$copy" ] && [ "$(stat -c %s "$copy")" -eq "$bytes" ] && break
        sleep 0.1
    done
    sleep 0.3
    kill -TERM "$ping_pid"
    wait "$ping_pid" || true
    read -r longest pings unanswered <"$work/ping.txt"
    # The copy ran from its file's birth until its time was set, right after the last byte.
    copy_ms=$(ms_between "$(stat -c %.9W "$copy")" "$(stat -c %.9Z "$copy")")

    printf '%5s MiB drop: longest round trip %6s ms (%s pings, %s unanswered); basket copy %6s ms, cp %6s ms, copy speed %s x cp\n' \
        "$mib" "$longest" "$pings" "$unanswered" "$copy_ms" "$cp_ms" "$(echo "$cp_ms $copy_ms" | awk '{ printf "%.2f", $1 / $2 }')"
    [ "$(stat -c %s "$copy")" -eq "$bytes" ] || echo "  (the copy did not complete)"

    kill "$basket_pid" "$source_pid"
    wait "$basket_pid" "$source_pid" 2>/dev/null || true
    rm -f "$source_file" "$work/target/"*
done
