#!/usr/bin/env bash
# Real drags of archive members from Xarchiver, Engrampa and File Roller onto the running basket
# under Xvfb (DISPLAY from with-xvfb.sh). They offer only X direct save: they write the member
# themselves into the folder the basket names. Each drags a file, the same file again (it lands
# under the next free name) and a folder; the saved bytes equal the archive's, and nothing else
# (no staging folder) is left in the target folder.
# resource-lock: xarchiver-socket
# The rows to drag are found through the programs' accessibility interface, and each drag waits
# until the one before is done. All run on one private session bus with its accessibility bus.
set -euo pipefail
source "$E2E_DIR/lib.sh"
on_own_session_bus "$@"

mkdir -p "$work/src/dir" "$work/home"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Started before the archivers, so that they find it; its socket goes into $XDG_RUNTIME_DIR.
dbus-update-activation-environment XDG_RUNTIME_DIR
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
printf 'alpha one\n' >"$work/src/a1.txt"
head -c 300000 /dev/urandom >"$work/src/b2.bin"
printf 'inner\n' >"$work/src/dir/in.txt"
(cd "$work/src" && zip -qr "$work/t.zip" a1.txt b2.bin dir)

basket_x=1000 basket_y=100

# own_tmp COMMAND...: runs COMMAND (in place of this shell) with a /tmp of its own, in a mount
# namespace where only $work and the X server's sockets are seen from the shared one; the
# session bus, whose socket is in /tmp too, is reached through a hard link in $work.
# Xarchiver keeps its single-instance socket in /tmp under a name made from the display
# number: in the shared /tmp, an Xarchiver another test left running with the same number
# would take the archive and show nothing here.
own_tmp() {
    local bus=${DBUS_SESSION_BUS_ADDRESS#unix:path=}
    ln -f "${bus%%,*}" "$work/session-bus"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session-bus" exec unshare --mount --propagation private bash -c '
        exec 8</tmp/.X11-unix 9<"$0"
        mount -t tmpfs -o mode=1777 own-tmp /tmp
        mkdir -p /tmp/.X11-unix "$0"
        mount --no-canonicalize --bind /proc/self/fd/8 /tmp/.X11-unix
        mount --no-canonicalize --bind /proc/self/fd/9 "$0"
        exec 8<&- 9<&- "$@"' "$work" "$@"
}

# run_archiver NAME COMMAND...: starts it with a private home and /tmp, its window at (0, 0).
run_archiver() {
    local name=$1; shift
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_CACHE_HOME="$work/home/.cache" GSETTINGS_BACKEND=memory GDK_BACKEND=x11 \
        own_tmp "$@" >"$work/$name.log" 2>&1 &
    archiver_pid=$!
    pids+=("$archiver_pid")
    archiver_window=$(window_of "$archiver_pid" 60) || { echo "$name showed no window"; cat "$work/$name.log"; exit 1; }
    xdotool windowmove "$archiver_window" 0 0
}

# row_of MEMBER: prints the centre "X Y" of the member's row in the archiver's list, once shown.
row_of() {
    local member=$1 row
    wait_until 60 eval 'row=$(/usr/bin/python3 "$E2E_DIR/cell_at.py" "$archiver_pid" "$member")' ||
        { echo "$name shows no row $member" >&2; return 1; }
    echo "$row"
}

# settled: the basket has moved the last member out and its staging folder has gone.
settled() { [ -z "$(find "$target" -maxdepth 1 -name '.dropbasket-staging-*')" ]; }

# drag_member MEMBER: selects the member's row and drags it onto the basket.
drag_member() {
    local x y
    read -r x y <<<"$(row_of "$1")"
    xdotool mousemove "$x" "$y" click 1
    drag "$x" "$y" $((basket_x + 27)) $((basket_y + 27))
}

# archiver_case NAME COMMAND...
archiver_case() {
    name=$1; shift
    target="$work/target-$name"
    mkdir -p "$target"
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"
    start_basket "$work/settings.ini"
    run_archiver "$name" "$@" "$work/t.zip"
    drag_member a1.txt
    check "$name: the member arrives" wait_for "$target/a1.txt" 30
    check "$name: its save ends" wait_until 60 settled
    drag_member a1.txt
    check "$name: the second drag lands under the next free name" wait_for "$target/a1(1).txt" 30
    check "$name: its save ends" wait_until 60 settled
    drag_member dir
    check "$name: the folder member arrives whole" wait_for "$target/dir/in.txt" 30
    check "$name: its save ends" wait_until 60 settled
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
    wait_gone "$basket_pid" 20 || true
    wait_gone "$archiver_pid" 20 || true
}

archiver_case xarchiver xarchiver
archiver_case engrampa engrampa
archiver_case file-roller file-roller

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
