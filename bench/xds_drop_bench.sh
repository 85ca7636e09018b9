#!/usr/bin/env bash
# What a direct-save drop of a big archive member costs: under a private Xvfb, a 512 MiB member
# (stored) is dragged from Xarchiver onto the running basket, while wm_ping sends _NET_WM_PING to
# the basket's window every 5 ms. The drop's cost runs from the member's birth in the staging
# folder (the archiver starts writing) until it stands in the target folder; beside it, the time
# the archiver's own command line (`xarchiver -x`) and `unzip` take to extract the same member,
# and the longest ping round trip.
#
# bench/xds_drop_bench.sh [BUILD_DIR]     (default: build; needs app/dropbasket and bench/wm_ping)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${XDS_BENCH_XVFB:-}" ]; then
    exec env XDS_BENCH_XVFB=1 bash "$root/tests/e2e/with-xvfb.sh" bash "$0" "$build"
fi

export E2E_DIR="$root/tests/e2e"
source "$E2E_DIR/lib.sh"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
mkdir -p "$work/src" "$work/target" "$work/cli" "$work/home"
ms_between() { echo "$1 $2" | awk '{ printf "%.0f", ($2 - $1) * 1000 }'; }
now() { date +%s.%N; }

head -c $((512 << 20)) /dev/urandom >"$work/src/big.bin"
(cd "$work/src" && zip -q -0 "$work/t.zip" big.bin)
rm "$work/src/big.bin"
bytes=$((512 << 20))

sync
start=$(now); unzip -q "$work/t.zip" big.bin -d "$work/cli"; unzip_ms=$(ms_between "$start" "$(now)")
rm -f "$work/cli/big.bin"
start=$(now)
HOME="$work/home" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 xarchiver -x "$work/cli" "$work/t.zip" >/dev/null 2>&1
cli_ms=$(ms_between "$start" "$(now)")
rm -f "$work/cli/big.bin"

basket_x=1000 basket_y=100
printf '[Targets]\r\nTarget_0=t\r\n[Target_0]\r\nPath=%s\r\nType=0\r\nInfo=\r\n[Basket]\r\nOpacity=256\r\nNoTaskBar=1\r\n[State]\r\nPosLeft=%s\r\nPosTop=%s\r\nCurTarget=0\r\n' \
    "$work/target" "$basket_x" "$basket_y" >"$work/settings.ini"
"$build/app/dropbasket" --settings "$work/settings.ini" --update-url http://127.0.0.1:9/ >"$work/basket.log" 2>&1 &
basket_pid=$!
pids+=("$basket_pid")
window=$(window_of "$basket_pid") || { echo "the basket showed no window"; exit 1; }

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
    dbus-run-session -- xarchiver "$work/t.zip" >"$work/xarchiver.log" 2>&1 &
pids+=($!)
archiver_window=$(timeout 40 xdotool search --sync --limit 1 --onlyvisible --class xarchiver)
xdotool windowmove "$archiver_window" 0 0
sleep 2

"$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
ping_pid=$!
sleep 0.3
xdotool mousemove 247 152 click 1
sleep 0.5
drag 247 152 $((basket_x + 27)) $((basket_y + 27))
saved="$work/target/big.bin"
written=
for _ in $(seq 6000); do
    [ -e "$saved" ] && break
    if [ -z "$written" ]; then
        for staged in "$work/target"/.dropbasket-staging-*/big.bin; do
            [ -e "$staged" ] && [ "$(stat -c %s "$staged")" -eq "$bytes" ] && written=$(now)
        done
    fi
    sleep 0.01
done
landed=$(now)
sleep 0.3
kill -TERM "$ping_pid"
wait "$ping_pid" || true
read -r longest pings unanswered <"$work/ping.txt"
# A rename keeps the file's birth time: the moment the archiver created it in the staging folder.
drop_ms=$(ms_between "$(stat -c %.9W "$saved")" "$landed")

# Of that, the basket's own part: from the last byte in the staging folder until the member stands in the target.
tail_ms=$(ms_between "${written:-$landed}" "$landed")

printf '512 MiB member: direct-save drop %s ms (after the last byte %s ms), xarchiver -x %s ms: %s x; unzip %s ms; longest ping round trip %s ms (%s pings, %s unanswered)\n' \
    "$drop_ms" "$tail_ms" "$cli_ms" "$(echo "$drop_ms $cli_ms" | awk '{ printf "%.2f", $1 / $2 }')" "$unzip_ms" "$longest" "$pings" "$unanswered"
[ "$(stat -c %s "$saved")" -eq "$bytes" ] || echo "  (the member did not arrive whole)"
