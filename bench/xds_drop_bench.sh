#!/usr/bin/env bash
# What a direct-save drop of a big archive member costs: under a private Xvfb, a 512 MiB member
# (stored) is dragged from Xarchiver onto the running basket, while wm_ping sends _NET_WM_PING to
# the basket's window every 5 ms. The drop's cost runs from the member's birth in the staging
# folder (the archiver starts writing) until it stands in the target folder. Beside it, the time
# the archiver's own command line (`xarchiver -x`) takes to extract the same member. The disk's
# speed varies from one moment to the next, so the two take turns, three times each, each from a
# synced disk with the last result removed and only the archive and the programs in the caches;
# the ratio is that of the medians. Also told: the basket's own part after the last byte, and the longest ping round trip.
#
# bench/xds_drop_bench.sh [BUILD_DIR]     (default: build; needs app/dropbasket and bench/wm_ping)
set -euo pipefail
source "$(dirname "$0")/xds_lib.sh"
mkdir -p "$work/src" "$work/target" "$work/cli"

runs=3
bytes=$((512 << 20))
head -c "$bytes" /dev/urandom >"$work/src/big.bin"
(cd "$work/src" && zip -q -0 "$work/t.zip" big.bin)
rm "$work/src/big.bin"

basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$work/target|0|"
"$build/app/dropbasket" --settings "$work/settings.ini" --update-url http://127.0.0.1:9/ >"$work/basket.log" 2>&1 &
basket_pid=$!
pids+=("$basket_pid")
window=$(window_of "$basket_pid") || { echo "the basket showed no window"; exit 1; }

"$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
ping_pid=$!
sleep 0.3

# Prints when the member stood whole in the staging folder and when it stood in the target folder.
# One process looking every 2 ms, so the drop shares the machine with little besides the ping.
watch_drop() {
    python3 - "$work/target" "$bytes" <<'PY'
import glob, os, sys, time
target, size = sys.argv[1], int(sys.argv[2])
saved = os.path.join(target, "big.bin")
written = None
give_up = time.time() + 60
while not os.path.exists(saved) and time.time() < give_up:
    if written is None:
        for staged in glob.glob(os.path.join(target, ".dropbasket-staging-*", "big.bin")):
            try:
                if os.stat(staged).st_size == size:
                    written = time.time()
            except OSError:
                pass
    time.sleep(0.002)
landed = time.time()
print(f"{written or landed:.6f} {landed:.6f}")
PY
}

cli_runs=() drop_runs=() tail_runs=()
saved="$work/target/big.bin"
for run in $(seq "$runs"); do
    rm -f "$work/cli/big.bin"
    cli_runs+=("$(timed_cli_extract "$work/cli")")
    [ "$(stat -c %s "$work/cli/big.bin" 2>/dev/null || echo 0)" -eq "$bytes" ] || { echo "  (run $run: xarchiver -x did not extract the member whole)"; cat "$work/cli.log"; }

    rm -f "$saved"
    show_archiver
    settle_disk
    xdotool mousemove 247 152 click 1
    sleep 0.5
    drag 247 152 $((basket_x + 27)) $((basket_y + 27))
    read -r written landed < <(watch_drop)
    [ -e "$saved" ] || { echo "run $run: the member never arrived"; exit 1; }
    # A rename keeps the file's birth time: the moment the archiver created it in the staging folder.
    drop_runs+=("$(ms_between "$(stat -c %.9W "$saved")" "$landed")")
    # Of that, the basket's own part: from the last byte in the staging folder until the member stands in the target.
    tail_runs+=("$(ms_between "$written" "$landed")")
    [ "$(stat -c %s "$saved")" -eq "$bytes" ] || echo "  (run $run: the member did not arrive whole)"
    printf 'run %s: xarchiver -x %s ms, direct-save drop %s ms (after the last byte %s ms)\n' \
        "$run" "${cli_runs[-1]}" "${drop_runs[-1]}" "${tail_runs[-1]}"
    wait_staging_gone "$work/target"
    close_archiver
done
sleep 0.3
kill -TERM "$ping_pid"
wait "$ping_pid" || true
read -r longest pings unanswered <"$work/ping.txt"

cli_ms=$(median "${cli_runs[@]}") drop_ms=$(median "${drop_runs[@]}") tail_ms=$(median "${tail_runs[@]}")
printf '512 MiB member, medians of %s: direct-save drop %s ms (after the last byte %s ms), xarchiver -x %s ms: %s x; longest ping round trip %s ms (%s pings, %s unanswered)\n' \
    "$runs" "$drop_ms" "$tail_ms" "$cli_ms" "$(ratio "$drop_ms" "$cli_ms")" \
    "$longest" "$pings" "$unanswered"
