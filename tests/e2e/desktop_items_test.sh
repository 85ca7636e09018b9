#!/usr/bin/env bash
# The basket's desktop items under Xvfb: "start at login" creates a valid autostart entry that
# starts this program with its settings, and removes it again; "open the target folder" runs the
# desktop's opener (a stand-in xdg-open on PATH that records its argument), and a missing folder
# is told in a message box instead.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/bin" "$work/config" "$work/notes"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

settings() {  # settings FOLDER: one target
    printf '[Targets]\r\nTarget_0=Notes\r\n[Target_0]\r\nPath=%s\r\nType=0\r\nInfo=\r\n[Basket]\r\nOpacity=256\r\nNoTaskBar=1\r\n[State]\r\nPosLeft=800\r\nPosTop=100\r\nCurTarget=0\r\n' \
        "$1" >"$work/settings.ini"
}
start_basket() {
    "$DROPBASKET_BINARY" --settings "$work/settings.ini" --update-url http://127.0.0.1:9/ >"$work/basket.log" 2>&1 &
    basket_pid=$!
    pids+=("$basket_pid")
    window=$(window_of "$basket_pid") || { echo "the basket showed no window"; cat "$work/basket.log"; exit 1; }
    sleep 0.5
}
stop_basket() { kill "$basket_pid"; wait "$basket_pid" 2>/dev/null || true; }
menu() { basket_menu "$@"; }
wait_gone_file() { local n; for n in $(seq 50); do [ -e "$1" ] || return 0; sleep 0.1; done; return 1; }

settings "$work/notes"
start_basket
entry="$work/config/autostart/dropbasket.desktop"

# --- start at login ---------------------------------------------------------------------------
menu l
check "start at login writes the autostart entry" wait_for "$entry"
check "the autostart entry is valid" desktop-file-validate "$entry"
binary=$(readlink -f "$DROPBASKET_BINARY")
check "it starts this program with its settings" \
    grep -qxF "Exec=$binary --settings $work/settings.ini" "$entry"
menu l
check "choosing it again removes the entry" wait_gone_file "$entry"

# --- open the target folder ---------------------------------------------------------------------
menu f
check "the opener was run" wait_for "$work/opened"
check "the opener was given the target folder" \
    bash -c "grep -qxE '(file://)?$work/notes/?' '$work/opened'"
stop_basket

settings "$work/gone"
rm -f "$work/opened"
start_basket
menu f
check "a missing folder is told in a message box" \
    bash -c "timeout 10 xdotool search --sync --onlyvisible --pid $basket_pid --name '错误' >/dev/null"
sleep 0.3
check "the opener was not run for a missing folder" test ! -e "$work/opened"
xdotool key Return
stop_basket

[ $failures -eq 0 ] || { echo "--- basket log"; cat "$work/basket.log"; ls -R "$work/config"; }
exit $((failures > 0))
