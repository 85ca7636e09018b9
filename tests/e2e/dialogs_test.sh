#!/usr/bin/env bash
# The Options and target item dialogs on a real X server (DISPLAY from with-xvfb.sh): their
# size, the settings file written on opening, a refused and an accepted opacity typed on the
# keyboard with the error box answered, and Escape. With SCREENSHOT_DIR set, each dialog's
# picture is left there as options.png and targetitem.png.
set -euo pipefail
source "$E2E_DIR/lib.sh"

ini="$work/dropbasket.ini"
printf '[Targets]\r\nDocs=资料\r\nTarget_7=网页摘录\r\nTarget_9=杂项\r\n[Docs]\r\nPath=/home/user/资料\r\nInfo=\r\nType=0\r\n[Target_7]\r\nPath=/home/user/收集/网页\r\nInfo=TU\r\nType=1\r\n[Target_9]\r\nPath=/tmp\r\nType=0\r\n[Basket]\r\nOpacity=200\r\nNoTaskBar=0\r\n' >"$ini"

# show DIALOG: starts the tool, sets pid, log and wid (the dialog's visible window).
show() {
    log="$work/$1.log"
    "$E2E_TOOLS_DIR/dialogshow" "$1" "$ini" >"$log" 2>&1 &
    pid=$!
    pids+=("$pid")
    wait_for_line "$log" ready 15 || { echo "dialogshow $1 did not start"; cat "$log"; exit 1; }
    wid=$(window_of "$pid") || { echo "dialogshow $1 showed no window"; cat "$log"; exit 1; }
    sleep 0.5
}

windows_of() { search_windows --onlyvisible --pid "$1" | wc -l; }
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# at_least WxH MIN_W MIN_H: the form's size, or more where its texts need room.
at_least() { local w=${1%x*} h=${1#*x}; [ "$w" -ge "$2" ] && [ "$h" -ge "$3" ]; }

# snapshot WID NAME SIZE: the window's picture, of the dialog's size and not blank.
snapshot() {
    import -window "$1" "$work/$2.png"
    [ "$(identify -format '%wx%h' "$work/$2.png")" = "$3" ] || return 1
    [ "$(identify -format '%k' "$work/$2.png")" -gt 8 ] || return 1
    if [ -n "${SCREENSHOT_DIR:-}" ]; then cp "$work/$2.png" "$SCREENSHOT_DIR/$2.png"; fi
}

# --- Options dialog ---------------------------------------------------------------------------
show options
options_pid=$pid options_wid=$wid
check "Options dialog is at least 394 x 348" at_least "$(size_of "$wid")" 394 348
check "opening saved the settings, renumbered" grep -q '^Target_2=杂项' "$ini"
check "opening kept the opacity text" grep -q '^Opacity=200' "$ini"
check "Options dialog picture" snapshot "$wid" options "$(size_of "$wid")"

# Click into the opacity edit (group box at 16,184; edit at 128,24 inside), type an opacity out of range.
xdotool mousemove --window "$wid" 170 218 click 1
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 50 300
xdotool key Return
sleep 1
check "out-of-range opacity is refused with a box" test "$(windows_of "$options_pid")" -eq 2
xdotool key Return   # the box's OK
sleep 0.5
check "the box is gone, the dialog stays" test "$(windows_of "$options_pid")" -eq 1
xdotool windowfocus --sync "$options_wid" 2>/dev/null || true
xdotool mousemove --window "$options_wid" 170 218 click 1
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 50 ' 255'
xdotool key Return
check "a valid opacity closes the dialog with OK" wait_gone "$options_pid"
check "OK keeps the opacity as typed" grep -qx 'accepted  255' "$work/options.log"

# --- Target item dialog -----------------------------------------------------------------------
show targetitem
check "target item dialog is at least 409 x 284" at_least "$(size_of "$wid")" 409 284
check "target item dialog picture" snapshot "$wid" targetitem "$(size_of "$wid")"
xdotool key Escape
check "Escape closes the target item dialog" wait_gone "$pid"
check "Escape is a cancel" grep -q '^rejected' "$work/targetitem.log"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
