#!/usr/bin/env bash
# The update question on a real X server (DISPLAY from with-xvfb.sh): started with --update-url
# pointing at a loopback page that lists a newer version, the basket asks; No keeps it running,
# Yes opens the product site and ends it with code 0. A page that never answers neither holds
# up the basket, its About box nor its Exit. With SCREENSHOT_DIR set, pictures of the question
# box and the About box are left there as update-question.png and about.png.
set -euo pipefail
source "$E2E_DIR/lib.sh"

# The update page, and a server that accepts connections and never answers; loopback only.
mkdir -p "$work/site/update"
printf '<html>\r\ntovrel=99,00,0,00\r\n</html>\r\n' >"$work/site/update/qev.htm"
/usr/bin/python3 - "$work" >"$work/servers.log" 2>&1 <<'PY' &
import functools, http.server, socket, sys, threading
work = sys.argv[1]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=work + "/site")
page = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(8)
held = []
def hold():
    while True:
        held.append(silent.accept()[0])
threading.Thread(target=hold, daemon=True).start()
print(page.server_address[1], silent.getsockname()[1], flush=True)
print("ready", flush=True)
page.serve_forever()
PY
pids+=("$!")
wait_for_line "$work/servers.log" ready 15 || { echo "servers did not start"; cat "$work/servers.log"; exit 1; }
read -r page_port silent_port <"$work/servers.log"

# The desktop's opener, replaced to record what the basket asks it to open.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# start URL: starts the basket, sets pid.
start() {
    : >"$work/basket.log"
    "$DROPBASKET_BINARY" --settings "$work/dropbasket.ini" --update-url "$1" >"$work/basket.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}

# (xdotool's --name does not match these titles reliably, so titles are compared here.)
question_box() { window_titled "$pid" "新版本检查" 20; }

# window_titled_now TITLE: the id of such a window if one is showing now.
window_titled_now() {
    local w
    for w in $(search_windows --onlyvisible --pid "$pid" || true); do
        if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then echo "$w"; return 0; fi
    done
}


# question_gone: waits up to 5 s for the question box to close.
question_gone() {
    local tries=50
    while [ -n "$(window_titled_now "新版本检查")" ] && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    [ -z "$(window_titled_now "新版本检查")" ]
}

# exit_code PID: sets rc to the ended process's exit code.
exit_code() { rc=0; wait "$1" || rc=$?; }

# press WID KEY: focuses the window by a click on its top left corner (no window manager here), then the key.
press() {
    xdotool mousemove --window "$1" 10 10 click 1
    sleep 0.3
    xdotool key "$2"
}

# --- No: nothing happens ----------------------------------------------------------------------
start "http://127.0.0.1:$page_port/update/qev.htm"
box=$(question_box || true)
check "the question box appears" test -n "$box"
if [ -n "$box" ]; then
    sleep 0.5
    if [ -n "${SCREENSHOT_DIR:-}" ]; then import -window "$box" "$SCREENSHOT_DIR/update-question.png"; fi
    press "$box" Escape
    check "Escape closes the question" question_gone
    check "No leaves the basket running" kill -0 "$pid"
    check "No opens nothing" test ! -e "$work/opened"
fi
# Ended before the next start: a second basket on the same settings file would only wake this one.
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# --- Yes: the product site opens and the program ends with 0, without saving ------------------
rm -f "$work/dropbasket.ini"
start "http://127.0.0.1:$page_port/update/qev.htm"
box=$(question_box || true)
check "the question box appears again" test -n "$box"
if [ -z "$box" ]; then
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do echo "window $w: $(xdotool getwindowname "$w")"; done
    cat "$work/basket.log" "$work/servers.log"
fi
if [ -n "$box" ]; then
    sleep 0.5
    press "$box" Return
    check "Yes ends the program" wait_gone "$pid" 10
    exit_code "$pid"
    check "with exit code 0" test "$rc" = 0
    check "after opening the product site" test "$(cat "$work/opened")" = "$DROPBASKET_PRODUCT_SITE"
fi

# --- A page that never answers ----------------------------------------------------------------
start "http://127.0.0.1:$silent_port/update/qev.htm"
basket=$(window_of "$pid" || true)
check "the basket shows while the page does not answer" test -n "$basket"
if [ -n "$basket" ]; then
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$basket")"
    # The About box from the menu, while the check still waits.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) sleep 0.3 click 3 sleep 0.5 key a
    about=$(window_titled "$pid" "About..." 20 || true)
    check "About... opens from the menu" test -n "$about"
    if [ -n "$about" ]; then
        sleep 0.5
        check "the About box is 338 x 323" test "$(xwininfo -id "$about" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')" = 338x323
        if [ -n "${SCREENSHOT_DIR:-}" ]; then import -window "$about" "$SCREENSHOT_DIR/about.png"; fi
        press "$about" Return
        sleep 0.5
        check "OK closes it" test -z "$(window_titled_now "About...")"
    fi
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) sleep 0.3 click 3 sleep 0.5 key x
    check "Exit ends the program at once" wait_gone "$pid" 5
    exit_code "$pid"
    check "with exit code 0" test "$rc" = 0
fi

[ "$failures" -eq 0 ]
