#!/usr/bin/env bash
# Stopping a save under Xvfb: the window manager's close (WM_DELETE_WINDOW) during a save asks
# the Exit question, and No keeps saving while Yes ends the program without a partial file;
# `dropbasket paste` of a big file stops on Ctrl-C with exit code 130 and leaves nothing; a
# middle click while the selection's owner never answers keeps the window answering
# _NET_WM_PING and ends in a message. How long each takes is told, not checked: the bounds
# below only stop a test that would hang.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/target" "$work/sources"
# Big enough that the copy is still running when the close arrives.
big="$work/sources/big.bin"
head -c $((3 * 1024 * 1024 * 1024)) /dev/zero >"$big"
big_size=$(stat -c %s "$big")

basket_settings "$work/settings.ini" 800 100 "t|$work/target|0|"

# press WID KEY: focuses the window by a click (no window manager here), then the key.
press() {
    xdotool mousemove --window "$1" 10 10 click 1
    sleep 0.3
    xdotool key "$2"
}

# reading_big: the basket holds the big file open, so its copy runs.
reading_big() { find "/proc/$pid/fd" -lname "$big" 2>/dev/null | grep -q .; }
# offer_big: puts the big file on the clipboard and waits until xclip holds it.
offer_big() {
    printf 'file://%s\r\n' "$big" | xclip -selection clipboard -t text/uri-list -i
    wait_until 10 eval 'xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx text/uri-list'
}
# save_big: pastes the big file into the basket and waits until its copy has begun.
save_big() {
    offer_big
    basket_menu p
    wait_until 30 reading_big
}

whole() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$big_size" ]; }
# until_whole FILE: waits for the copy to be complete.
until_whole() { wait_until 120 whole "$1"; }

# --- WM_DELETE_WINDOW, then No: the save goes on ----------------------------------------------
start_basket "$work/settings.ini"
pid=$basket_pid
check "the copy began" save_big
"$E2E_TOOLS_DIR/wm_delete" "$window"
question=$(window_titled "$pid" "退出" 20) || true
check "the window manager's close asks the Exit question" test -n "$question"
[ -z "$question" ] || press "$question" Escape
check "No keeps the basket running" kill -0 "$pid"
check "No keeps saving until the copy is whole" until_whole "$work/target/big.bin"
check "the save ends" wait_until 30 eval '! reading_big'
# The basket's own pause: its "dropped" picture shows for a moment, then the basket's comes back.
sleep 1.5
check "the basket is still there after the save" kill -0 "$pid"

# --- WM_DELETE_WINDOW, then Yes: the program ends without a partial file ----------------------
rm -f "$work/target/big.bin"
check "the second copy began" save_big
"$E2E_TOOLS_DIR/wm_delete" "$window"
question=$(window_titled "$pid" "退出" 20) || true
check "the question comes again" test -n "$question"
[ -z "$question" ] || press "$question" Return
check "Yes ends the program" wait_gone "$pid" 30
check "Yes leaves nothing in the target" test -z "$(ls -A "$work/target")"

# --- dropbasket paste, interrupted ------------------------------------------------------------
mkdir -p "$work/cli"
offer_big
"$DROPBASKET_BINARY" paste --to "$work/cli" >"$work/paste.out" 2>"$work/paste.err" &
pid=$!
pids+=("$pid")
check "paste copies the big file" wait_until 30 reading_big
kill -INT "$pid"
check "paste ends after Ctrl-C" wait_gone "$pid" 30
status=0
wait "$pid" || status=$?
check "paste exits 130 after Ctrl-C" test "$status" -eq 130
check "paste leaves nothing in the folder" test -z "$(ls -A "$work/cli")"
check "paste prints no saved path" test ! -s "$work/paste.out"

# --- a selection owner that never answers -------------------------------------------------------
"$E2E_TOOLS_DIR/stalled_owner" PRIMARY >"$work/owner.log" &
pids+=("$!")
wait_for_line "$work/owner.log" ready 10 || { echo "the stalled owner did not start"; exit 1; }
# The next start writes a new basket.log; the first basket's stays for the failure output.
mv "$work/basket.log" "$work/basket-first.log"
start_basket "$work/settings.ini"
pid=$basket_pid
# The probe is built with the benchmarks; a build without them checks only the message.
wm_ping="$E2E_TOOLS_DIR/../../bench/wm_ping"
if [ -x "$wm_ping" ]; then "$wm_ping" "$window" 5 >"$work/ping.txt" & else sleep 3600 & fi
ping_pid=$!
sleep 0.5
clicked=$(date +%s.%N)
xdotool mousemove --window "$window" 27 27 click 2
message=$(window_titled "$pid" "错误" 60) || true
seconds=$(echo "$clicked $(date +%s.%N)" | awk '{ printf "%.1f", $2 - $1 }')
kill -INT "$ping_pid"
wait "$ping_pid" || true
check "a stalled owner gives a message" test -n "$message"
if [ -x "$wm_ping" ]; then
    read -r longest pings unanswered <"$work/ping.txt"
    echo "middle click on a stalled owner: message after ${seconds} s, longest ping ${longest} ms of ${pings}"
    # A read on the window's thread would hold every ping for Qt's whole 5 s wait; the 100 ms
    # target itself is bench/paste_ping_bench.sh's, measured on a quiet machine.
    check "the window keeps answering pings meanwhile" awk -v l="$longest" -v u="$unanswered" 'BEGIN { exit !(l < 2000 && u == 0) }'
fi
[ -z "$message" ] || press "$message" Return
started=$(date +%s.%N)
timeout 120 "$DROPBASKET_BINARY" paste --primary --to "$work/cli" >/dev/null 2>"$work/stalled.err" && status=0 || status=$?
echo "paste --primary on a stalled owner gave up after $(echo "$started $(date +%s.%N)" | awk '{ printf "%.1f", $2 - $1 }') s"
check "paste gives up on a stalled owner" test "$status" -ne 124
check "paste says the owner did not answer" grep -q "did not answer" "$work/stalled.err"
check "and exits 1" test "$status" -eq 1

[ $failures -eq 0 ] || { echo "--- target"; ls -la "$work/target"; echo "--- basket log"; cat "$work/basket-first.log" "$work/basket.log"; cat "$work/paste.err" 2>/dev/null; }
exit $((failures > 0))
