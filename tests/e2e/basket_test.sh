#!/usr/bin/env bash
# The real basket under Xvfb: it appears as a 54 × 54 window at its saved position moved into
# the screen, a target is chosen and Exit is chosen through the popup menu with the keyboard,
# and the settings file then holds the position and the current target.
set -euo pipefail
source "$E2E_DIR/lib.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ended_with_zero: the basket ends within 10 s with exit code 0.
ended_with_zero() {
    wait_gone "$basket_pid" 10 || fail "the basket did not end"
    local status=0
    wait "$basket_pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit code $status"
}

ini="$work/dropbasket.ini"
mkdir -p "$work/notes" "$work/web"
opacity=192 current=1 basket_settings "$ini" -500 300 "Notes|$work/notes|0|" "Web|$work/web|1|TU"

start_basket "$ini"

geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                  /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# Without a panel the work area is the whole screen: left -500 is moved to 0.
expected="0 300 54 54"
for _ in $(seq 50); do
    [ "$(geometry)" = "$expected" ] && break
    sleep 0.1
done
[ "$(geometry)" = "$expected" ] || fail "basket at $(geometry), expected $expected"

# Opacity 192 and no taskbar button, as the X server sees them.
props=$(xprop -id "$window" _NET_WM_WINDOW_OPACITY _NET_WM_WINDOW_TYPE _NET_WM_STATE)
grep -q "_NET_WM_WINDOW_OPACITY(CARDINAL) = $(( 0xC0C0C0C0 ))" <<<"$props" || fail "opacity: $props"
grep -q "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY" <<<"$props" || fail "window type: $props"
grep -q "_NET_WM_STATE_ABOVE" <<<"$props" || fail "not kept above other windows: $props"

menu() { basket_menu "$@"; }
menu t 0          # Targets, then (&0). Notes
kill -0 "$basket_pid" 2>/dev/null || fail "the basket ended while choosing a target"
menu x            # Exit

ended_with_zero

value() { tr -d '\r' <"$ini" | awk -F= -v key="$1" '$1 == key {print $2; exit}'; }
[ "$(value PosLeft)" = 0 ] || fail "PosLeft=$(value PosLeft)"
[ "$(value PosTop)" = 300 ] || fail "PosTop=$(value PosTop)"
[ "$(value CurTarget)" = 0 ] || fail "CurTarget=$(value CurTarget)"
[ "$(value Target_1)" = Web ] || fail "the targets were not saved back"

# A logout's SIGTERM ends the basket through its message loop with exit code 0, and stores the
# position as Exit does.
sed -i 's/^PosTop=300/PosTop=250/' "$ini"
start_basket "$ini"
kill -TERM "$basket_pid"
ended_with_zero
[ "$(value PosTop)" = 250 ] || fail "SIGTERM stored PosTop=$(value PosTop)"
[ "$(value Target_1)" = Web ] || fail "SIGTERM lost the targets"

echo "PASS: basket shown at 0,300 as 54x54; target chosen and Exit saved the settings; SIGTERM ends it cleanly and keeps them"
