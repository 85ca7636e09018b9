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

settings() { basket_settings "$work/settings.ini" 800 100 "Notes|$1|0|"; }  # settings FOLDER: one target
menu() { basket_menu "$@"; }
wait_gone_file() { local n; for n in $(seq 50); do [ -e "$1" ] || return 0; sleep 0.1; done; return 1; }

settings "$work/notes"
start_basket "$work/settings.ini"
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
start_basket "$work/settings.ini"
menu f
check "a missing folder is told in a message box" window_appears 10 --onlyvisible --pid "$basket_pid" --name '错误'
sleep 0.3
check "the opener was not run for a missing folder" test ! -e "$work/opened"
xdotool key Return
stop_basket

[ $failures -eq 0 ] || { echo "--- basket log"; cat "$work/basket.log"; ls -R "$work/config"; }
exit $((failures > 0))
