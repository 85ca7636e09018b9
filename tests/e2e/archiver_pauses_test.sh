#!/usr/bin/env bash
# Folders dragged out of archives whose members come with pauses or without an answer, from the
# real archivers onto the running basket under Xvfb (DISPLAY from with-xvfb.sh). Engrampa and File
# Roller get a .tar.bz2 holding dir/a.txt, then a 30 MB member outside the folder, then dir/b.txt:
# extracting `dir` pauses for seconds between its two files, with nothing open for writing.
# Xarchiver gets a zip without folder entries, for which it never answers the drop. Each time
# the folder must appear in the target folder whole (both files the moment it is there), and
# nothing else may be left.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/src/dir" "$work/home"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'alpha one\n' >"$work/src/dir/a.txt"
head -c 30000000 /dev/urandom >"$work/src/big.bin"
printf 'beta two\n' >"$work/src/dir/b.txt"
(cd "$work/src" && tar -cjf "$work/p.tar.bz2" dir/a.txt big.bin dir/b.txt)
(cd "$work/src" && zip -q -D "$work/p.zip" dir/a.txt big.bin dir/b.txt)

basket_x=1000 basket_y=100


# run_archiver NAME SECONDS COMMAND...: starts it on a private session bus and home, moves its
# window to (0, 0) and gives it SECONDS to list the archive.
run_archiver() {
    local name=$1 listing=$2; shift 2
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_CACHE_HOME="$work/home/.cache" GSETTINGS_BACKEND=memory GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
        in_own_tmp dbus-run-session -- "$@" >"$work/$name.log" 2>&1 &
    archiver_pid=$!
    pids+=("$archiver_pid")
    archiver_window=$(find_window 40 --onlyvisible --class "$name")
    xdotool windowmove "$archiver_window" 0 0
    sleep "$listing"
}

# whole_on_arrival FOLDER SECONDS: waits for FOLDER to appear, then tells whether it held both files then.
whole_on_arrival() {
    local tries=$(( $2 * 50 ))
    while [ ! -e "$1" ] && [ $tries -gt 0 ]; do sleep 0.02; tries=$((tries - 1)); done
    [ -e "$1/a.txt" ] && [ -e "$1/b.txt" ]
}

# no_staging FOLDER: waits up to 10 s for the staging folder to have gone.
no_staging() {
    local tries=100
    while compgen -G "$1/.dropbasket-staging-*" >/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    ! compgen -G "$1/.dropbasket-staging-*" >/dev/null
}

# folder_case NAME ARCHIVE LISTING_SECONDS ROW_X ROW_Y COMMAND...: drags the row of `dir` onto the basket.
folder_case() {
    local name=$1 archive=$2 listing=$3 row_x=$4 row_y=$5; shift 5
    local target="$work/target-$name"
    mkdir -p "$target"
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"
    start_basket "$work/settings.ini"
    run_archiver "$name" "$listing" "$@" "$archive"
    xdotool mousemove "$row_x" "$row_y" click 1
    sleep 0.5
    drag "$row_x" "$row_y" $((basket_x + 27)) $((basket_y + 27))
    check "$name: the folder appears holding both its files" whole_on_arrival "$target/dir" 60
    check "$name: the staging folder goes" no_staging "$target"
    check "$name: the first file's bytes are the archive's" cmp -s "$work/src/dir/a.txt" "$target/dir/a.txt"
    check "$name: the file after the pause's too" cmp -s "$work/src/dir/b.txt" "$target/dir/b.txt"
    check "$name: nothing else is in the target folder" test "$(ls -A "$target" | tr '\n' ' ')" = "dir "
    check "$name: nothing else is in the folder" test "$(ls -A "$target/dir" | tr '\n' ' ')" = "a.txt b.txt "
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

# Rows of `dir` with the window at (0, 0); the tar.bz2 takes its archivers seconds to list.
folder_case xarchiver "$work/p.zip" 2 247 152 xarchiver
folder_case engrampa "$work/p.tar.bz2" 8 48 147 engrampa
folder_case file-roller "$work/p.tar.bz2" 8 52 137 file-roller

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
