#!/usr/bin/env bash
# Real drags of archive members from Xarchiver, Engrampa and File Roller onto the running basket
# under Xvfb (DISPLAY from with-xvfb.sh). They offer only X direct save: they write the member
# themselves into the folder the basket names. Each drags a file, the same file again (it lands
# under the next free name) and a folder; the saved bytes equal the archive's, and nothing else
# (no staging folder) is left in the target folder.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/src/dir" "$work/home"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'alpha one\n' >"$work/src/a1.txt"
head -c 300000 /dev/urandom >"$work/src/b2.bin"
printf 'inner\n' >"$work/src/dir/in.txt"
(cd "$work/src" && zip -qr "$work/t.zip" a1.txt b2.bin dir)

basket_x=1000 basket_y=100

# run_archiver NAME COMMAND...: starts it on a private session bus and home, moves its window to (0, 0).
run_archiver() {
    local name=$1; shift
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_CACHE_HOME="$work/home/.cache" GSETTINGS_BACKEND=memory GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
        dbus-run-session -- "$@" >"$work/$name.log" 2>&1 &
    archiver_pid=$!
    pids+=("$archiver_pid")
    archiver_window=$(timeout 40 xdotool search --sync --limit 1 --onlyvisible --class "$name")
    xdotool windowmove "$archiver_window" 0 0
    sleep 2
}

# drag_member X Y: selects the row at (X, Y) of the archiver's list and drags it onto the basket.
drag_member() {
    xdotool mousemove "$1" "$2" click 1
    sleep 0.5
    drag "$1" "$2" $((basket_x + 27)) $((basket_y + 27))
}

# archiver_case NAME FILE_ROW_Y FOLDER_ROW_Y ROW_X COMMAND...
archiver_case() {
    local name=$1 file_y=$2 folder_y=$3 row_x=$4; shift 4
    local target="$work/target-$name"
    mkdir -p "$target"
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"
    start_basket "$work/settings.ini"
    run_archiver "$name" "$@" "$work/t.zip"
    drag_member "$row_x" "$file_y"
    check "$name: the member arrives" wait_for "$target/a1.txt" 20
    sleep 2
    drag_member "$row_x" "$file_y"
    check "$name: the second drag lands under the next free name" wait_for "$target/a1(1).txt" 20
    sleep 2
    drag_member "$row_x" "$folder_y"
    check "$name: the folder member arrives whole" wait_for "$target/dir/in.txt" 20
    sleep 3
    check "$name: the member's bytes are the archive's" cmp -s "$work/src/a1.txt" "$target/a1.txt"
    check "$name: the second copy's too" cmp -s "$work/src/a1.txt" "$target/a1(1).txt"
    check "$name: the folder's file's too" cmp -s "$work/src/dir/in.txt" "$target/dir/in.txt"
    check "$name: nothing else is in the target folder" test "$(ls -A "$target" | sort | tr '\n' ' ')" = "a1(1).txt a1.txt dir "
    check "$name: the basket reported no failure" test ! -s "$work/basket.log"
    if [ $failures -ne 0 ]; then
        echo "--- $name target"; ls -laR "$target"
        echo "--- basket"; cat "$work/basket.log"
        echo "--- $name"; tail -20 "$work/$name.log"
    fi
    end_processes "$basket_pid" "$archiver_pid"
    wait_gone "$basket_pid" || true
    sleep 1
}

# Rows of the member lists with the window at (0, 0): a1.txt, then dir.
archiver_case xarchiver 152 199 247 xarchiver
archiver_case engrampa 173 147 48 engrampa
archiver_case file-roller 163 137 52 file-roller

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
