#!/usr/bin/env bash
# Saved files dragged out of the basket (Ctrl + a left drag on its picture) and out of a filtered
# shelf row into an upload page in Chromium and in Firefox ESR, served on 127.0.0.1: the page's
# drop handler reports the name, size and SHA-256 of each of e.dataTransfer.files, which must be
# exactly the saved files, offered for copying alone. Runs in a network namespace of its own.
set -euo pipefail
for browser in chromium firefox-esr; do
    command -v "$browser" >/dev/null || { echo "skip: $browser is not installed (scripts/deps.sh --test installs it)"; exit 77; }
done
if [ -z "${LOOPBACK_ONLY:-}" ]; then
    source "$E2E_DIR/browsers.sh"
    loopback_only "$0" "$@"
fi
source "$E2E_DIR/lib.sh"
source "$E2E_DIR/browsers.sh"

mkdir -p "$work/notes" "$work/files" "$work/reports"
basket_settings "$work/settings.ini" 800 100 "Notes|$work/notes|0|"
start_basket "$work/settings.ini"
"$DROPBASKET_BINARY" drop --settings "$work/settings.ini" --text "from the shelf" >/dev/null
# The last drop: two files, one of them not text, with names a page could get wrong.
printf 'two words 中文\n' >"$work/files/notes 中文.txt"
head -c 70000 /dev/urandom >"$work/files/picture é.bin"
"$DROPBASKET_BINARY" drop --settings "$work/settings.ini" "$work/files/notes 中文.txt" "$work/files/picture é.bin" >/dev/null

/usr/bin/python3 "$E2E_DIR/upload_page_server.py" "$work/reports" >"$work/server.port" 2>"$work/server.log" &
pids+=($!)
wait_until 10 test -s "$work/server.port" || { echo "the page server did not start"; cat "$work/server.log"; exit 1; }
page="http://127.0.0.1:$(head -1 "$work/server.port")/"

# expected FILE...: the report's lines for these files, sorted.
expected() {
    local f
    for f; do printf '%s\t%s\t%s\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(sha256sum <"$f" | cut -d' ' -f1)"; done |
        LC_ALL=C sort
}
reports=0 report=""
# reported FILE...: the next report names exactly these files, bytes and all. Sets report to its
# file, or to nothing when the page sent none.
reported() {
    report="$work/reports/report-$((reports + 1))"
    wait_until 30 test -e "$report" || { echo "     no report from the page"; report=""; return 1; }
    reports=$((reports + 1))
    diff <(tail -n +2 "$report" | LC_ALL=C sort) <(expected "$@")
}
# offered_copy_alone: the reported drag was a copy and allowed nothing else. Chromium gives
# the actions the drag offered as effectAllowed; Firefox leaves it uninitialized for a drag from
# another program, and its drop effect is then move when the drag offers move.
offered_copy_alone() {
    local allowed="" effect=""
    [ -n "$report" ] && read -r allowed effect <"$report" || true
    [[ $allowed =~ ^(copy|uninitialized)$ && $effect = copy ]] || { echo "     effectAllowed $allowed, dropEffect $effect"; return 1; }
}
shelf_closed() { local w; w=$(search_windows --onlyvisible --name '^最近保存$') && [ -z "$w" ]; }

into_page_of() {  # into_page_of NAME START_FUNCTION
    local name=$1 shelf X Y WIDTH HEIGHT SCREEN
    rm -f "$work/reports/ready"
    "$2" "$page"
    check "$name shows the page" wait_until 90 test -e "$work/reports/ready"
    # Firefox's kiosk window covers the screen; without a window manager nothing raises the basket.
    xdotool windowraise "$window"

    ctrl_drag 827 127 150 500
    check "$name: the basket's last drop arrives whole" reported "$work/notes/notes 中文.txt" "$work/notes/picture é.bin"
    check "$name: ... offered for copying alone" offered_copy_alone

    basket_menu r
    shelf=$(window_titled "$basket_pid" "最近保存") || { check "$name: the shelf opens" false; return; }
    # The shelf keeps its filter while hidden: what is typed replaces it.
    xdotool windowfocus --sync "$shelf" key ctrl+a type --delay 50 "from the shelf"
    eval "$(xdotool getwindowgeometry --shell "$shelf")"
    # The filter leaves one row, the first under the filter field and the list's header.
    drag $((X + 60)) $((Y + 68)) 150 500
    check "$name: the filtered shelf row's file arrives" reported "$work/notes/from the shelf.txt"
    check "$name: ... offered for copying alone" offered_copy_alone
    xdotool windowfocus --sync "$shelf" key Escape
    wait_until 5 shelf_closed || true
    stop_browser
}

into_page_of chromium start_chromium
into_page_of firefox start_firefox

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ] || { echo "--- basket log"; cat "$work/basket.log"; }
[ "$failures" -eq 0 ]
