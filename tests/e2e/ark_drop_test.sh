#!/usr/bin/env bash
# Real drags of archive members from KDE's Ark onto the running basket under Xvfb. Ark offers no
# data, only its D-Bus extraction service: the basket asks it to extract into a staging folder.
# Both run on one private session bus. A file, the same file again (it lands under the next free
# name) and a folder; the saved bytes equal the archive's, and nothing else is left in the target.
set -euo pipefail
source "$E2E_DIR/lib.sh"
on_own_session_bus "$@"

mkdir -p "$work/src/dir" "$work/home" "$work/target"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'alpha one\n' >"$work/src/a1.txt"
printf 'inner\n' >"$work/src/dir/in.txt"
(cd "$work/src" && zip -qr "$work/t.zip" a1.txt dir)

basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$work/target|0|"
"$DROPBASKET_BINARY" --settings "$work/settings.ini" --update-url http://127.0.0.1:9/ >"$work/basket.log" 2>&1 &
basket_pid=$!
pids+=("$basket_pid")
window_of "$basket_pid" >/dev/null || { echo "the basket showed no window"; cat "$work/basket.log"; exit 1; }

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" ark "$work/t.zip" >"$work/ark.log" 2>&1 &
pids+=($!)
ark_window=$(find_window 60 --onlyvisible --class ark) || { echo "Ark showed no window"; cat "$work/ark.log"; exit 1; }
xdotool windowmove "$ark_window" 0 0
xdotool windowsize "$ark_window" 800 500
sleep 3

# drag_member X Y: selects the row at (X, Y) of Ark's list and drags it onto the basket.
drag_member() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.5
    drag "$1" "$2" $((basket_x + 27)) $((basket_y + 27))
}

# Rows with the window at (0, 0) and 800 × 500: dir, then a1.txt.
drag_member 43 79
check "the member arrives" wait_for "$work/target/a1.txt" 20
sleep 1
drag_member 43 79
check "the second drag lands under the next free name" wait_for "$work/target/a1(1).txt" 20
sleep 1
drag_member 30 62
check "the folder member arrives whole" wait_for "$work/target/dir/in.txt" 20
sleep 2
check "the member's bytes are the archive's" cmp -s "$work/src/a1.txt" "$work/target/a1.txt"
check "the second copy's too" cmp -s "$work/src/a1.txt" "$work/target/a1(1).txt"
check "the folder's file's too" cmp -s "$work/src/dir/in.txt" "$work/target/dir/in.txt"
check "nothing else is in the target folder" test "$(ls -A "$work/target" | sort | tr '\n' ' ')" = "a1(1).txt a1.txt dir "
check "the basket reported no failure" test ! -s "$work/basket.log"

if [ $failures -ne 0 ]; then
    ls -laR "$work/target"
    echo "--- basket"; cat "$work/basket.log"
    echo "--- ark"; tail -20 "$work/ark.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
