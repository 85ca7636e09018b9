#!/usr/bin/env bash
# What a folder drop from Xarchiver costs when the zip holds no folder entries, so that
# Xarchiver never answers the direct-save request: under a private Xvfb, `dir` (40 files, 200 MiB
# of text) is dragged onto the running basket, and the time runs from the drop (the staging
# folder's birth) until the folder stands whole in the target folder. Beside it, the time
# `xarchiver -x` takes to extract the same folder. Three turns each, from a synced disk; the
# ratio is that of the medians (the archive's file beside the folder is extracted too). Given another build's dropbasket, it is measured the same way
# first, for a before-and-after in one run.
#
# bench/xds_folder_bench.sh [BUILD_DIR] [OTHER_DROPBASKET]   (default: build)
set -euo pipefail
other=${2:-}
source "$(dirname "$0")/xds_lib.sh"
mkdir -p "$work/src/dir"

files=40
for i in $(seq "$files"); do head -c $((3900 << 10)) /dev/urandom | base64 -w 76 >"$work/src/dir/f$i.txt"; done
# A file beside the folder, so that Xarchiver shows the folder as a row of the archive's top.
printf 'beside\n' >"$work/src/readme.txt"
(cd "$work/src" && zip -q -D "$work/t.zip" dir/* readme.txt)
folder_bytes=$(du -sb "$work/src/dir" | cut -f1)

basket_x=1000 basket_y=100

# Prints when the staging folder was born and when dir stood whole in the target folder.
watch_drop() {
    python3 - "$1" "$files" <<'PY'
import glob, os, sys, time
target, files = sys.argv[1], int(sys.argv[2])
saved = os.path.join(target, "dir")
born = None
give_up = time.time() + 90
while time.time() < give_up:
    if born is None and glob.glob(os.path.join(target, ".dropbasket-staging-*")):
        born = time.time()
    if os.path.isdir(saved) and len(os.listdir(saved)) >= files:
        break
    time.sleep(0.002)
landed = time.time()
print(f"{born or landed:.6f} {landed:.6f}")
PY
}

# measure BINARY LABEL: three drops and three `xarchiver -x` in turn; prints the medians.
measure() {
    local binary=$1 label=$2 target="$work/target" cli_runs=() drop_runs=() run born landed
    mkdir -p "$target" "$work/cli"
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"
    "$binary" --settings "$work/settings.ini" --update-url http://127.0.0.1:9/ >"$work/basket.log" 2>&1 &
    basket_pid=$!
    pids+=("$basket_pid")
    window=$(window_of "$basket_pid") || { echo "the basket showed no window"; exit 1; }
    for run in $(seq 3); do
        rm -rf "$work/cli/dir"
        cli_runs+=("$(timed_cli_extract "$work/cli")")
        [ "$(ls "$work/cli/dir" | wc -l)" -eq "$files" ] || echo "  (run $run: xarchiver -x did not extract the folder whole)"

        rm -rf "$target/dir"
        show_archiver
        settle_disk
        xdotool mousemove 247 152 click 1
        sleep 0.5
        drag 247 152 $((basket_x + 27)) $((basket_y + 27)) &
        read -r born landed < <(watch_drop "$target")
        wait $!
        [ "$(ls "$target/dir" 2>/dev/null | wc -l)" -eq "$files" ] || { echo "$label run $run: the folder never arrived whole"; exit 1; }
        drop_runs+=("$(ms_between "$born" "$landed")")
        printf '%s run %s: xarchiver -x %s ms, folder drop %s ms\n' "$label" "$run" "${cli_runs[-1]}" "${drop_runs[-1]}"
        wait_staging_gone "$target"
        close_archiver
    done
    end_processes "$basket_pid"
    wait_gone "$basket_pid" || true
    local cli_ms drop_ms
    cli_ms=$(median "${cli_runs[@]}") drop_ms=$(median "${drop_runs[@]}")
    printf '%s: folder of %s files (%s bytes) from a zip without folder entries, medians of 3: drop %s ms, xarchiver -x %s ms: %s x\n' \
        "$label" "$files" "$folder_bytes" "$drop_ms" "$cli_ms" "$(ratio "$drop_ms" "$cli_ms")"
    rm -rf "$target"
}

if [ -n "$other" ]; then measure "$other" "other"; fi
measure "$build/app/dropbasket" "this"
