#!/usr/bin/env bash
# A first start with no settings file: the basket makes one target, 下载, for the desktop's
# download folder, and a real drop is saved there. Without a download folder set it is the home.
set -euo pipefail
source "$E2E_DIR/lib.sh"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$XDG_CONFIG_HOME" "$HOME/下载文件"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOWNLOAD_DIR="$HOME/下载文件"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
ini="$work/dropbasket.ini"
value() { tr -d '\r' <"$ini" | awk -F= -v key="$1" '$1 == key {print $2; exit}'; }

/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "first words" "<b>x</b>" "https://example.org/" "Example" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 20

start_basket "$ini"
check "the settings file is made at once" test -f "$ini"
check "its one target is 下载" test "$(value Target_0)" = 下载
check "in the download folder" test "$(value Path)" = "$HOME/下载文件"
check "with the target item dialog's defaults" test "$(value Type)/$(value Info)" = "0/"
# The basket stands at the default 200,100.
drag 100 25 227 127
check "a drop is saved there" wait_for "$HOME/下载文件/first words.txt" 10
stop_basket

rm -f "$ini" "$XDG_CONFIG_HOME/user-dirs.dirs"
start_basket "$ini"
check "without a download folder the target is the home" test "$(value Path)" = "$HOME"
stop_basket

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
