#!/usr/bin/env bash
# The paste command's cost against cp: `dropbasket paste --to DIR` of a short text that a real
# owner (xclip) holds on the clipboard, against `cp` of a small file into DIR, taking turns under
# a private Xvfb, each run into a fresh folder. Prints the medians and the paste / cp ratio; given
# another build's dropbasket, it measures that one in the same turns, for a before and after.
#
# bench/paste_command_bench.sh [BUILD_DIR] [OTHER_DROPBASKET] [RUNS]   (default: build, none, 100)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
other=${2:-}
runs=${3:-100}
if [ -z "${PASTE_COMMAND_BENCH_XVFB:-}" ]; then
    exec env PASTE_COMMAND_BENCH_XVFB=1 bash "$root/tests/e2e/with-xvfb.sh" bash "$0" "$build" "$other" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'hi' >"$work/hi"
printf 'hi' | xclip -selection clipboard -t UTF8_STRING -i 2>/dev/null  # it ends with the server
sleep 0.3

declare -A ms=()
labels=("cp of a small file" "dropbasket paste --to DIR")
commands=("cp $work/hi" "$build/app/dropbasket paste --to")
if [ -n "$other" ]; then
    labels+=("other paste --to DIR")
    commands+=("$other paste --to")
fi
folders=0
for _ in $(seq "$runs"); do
    for i in "${!commands[@]}"; do
        folder="$work/$((folders++))"
        mkdir "$folder"
        start=$EPOCHREALTIME
        ${commands[$i]} "$folder" >/dev/null 2>&1 || { echo "paste_command_bench: ${labels[$i]} failed" >&2; exit 1; }
        end=$EPOCHREALTIME
        [ -n "$(ls -A "$folder")" ] || { echo "paste_command_bench: ${labels[$i]} saved nothing" >&2; exit 1; }
        ms[$i]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", (e - s) * 1000 }') "
        rm -rf "$folder"
    done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "$runs interleaved runs each, medians"
anchor=$(median <<<"${ms[0]}")
printf '%-28s %8.3f ms\n' "${labels[0]}" "$anchor"
for i in "${!commands[@]}"; do
    [ "$i" -eq 0 ] && continue
    m=$(median <<<"${ms[$i]}")
    printf '%-28s %8.3f ms %7.2fx\n' "${labels[$i]}" "$m" "$(awk -v m="$m" -v a="$anchor" 'BEGIN { print m / a }')"
done
