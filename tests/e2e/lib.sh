# What every end-to-end script shares; source it after `set -euo pipefail`. It brings in the
# drag helpers, makes the work folder $work, ends the processes listed in pids and removes $work
# on exit (E2E_KEEP=1 keeps it for a look afterwards), and counts checks.
source "$(dirname "${BASH_SOURCE[0]}")/xdnd_drag.sh"

export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d)
pids=()
# end_processes PID...: ends each process, its children first (dbus-run-session, ended
# itself, leaves its bus daemon behind).
end_processes() {
    local pid
    for pid in "$@"; do
        pkill -TERM -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
}
cleanup() {
    end_processes "${pids[@]}"
    wait 2>/dev/null || true
    if [ -n "${E2E_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A command that ends the script through set -e says which it was, and from where it was called.
on_error() {
    local status=$1 i
    echo "FAIL (exit $status) at ${BASH_SOURCE[1]}:${BASH_LINENO[0]}: $BASH_COMMAND" >&2
    for ((i = 1; i < ${#FUNCNAME[@]} - 1; i++)); do
        echo "     in ${FUNCNAME[$i]}, called from ${BASH_SOURCE[$i + 1]}:${BASH_LINENO[$i]}" >&2
    done
}
set -E
trap 'on_error $?' ERR

passed=0 failures=0
check() {  # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok   $what"; passed=$((passed + 1)); else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds, at most SECONDS;
# fails when it never did. Bounds are generous: they only stop a test that would hang.
wait_until() {
    local tries=$(( $1 * 10 )); shift
    until "$@"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
}

# wait_gone PID [SECONDS]: until the process has ended, at most 5 s unless told.
wait_gone() {
    local tries=$(( ${2:-5} * 10 ))
    while kill -0 "$1" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    ! kill -0 "$1" 2>/dev/null
}

# search_windows XDOTOOL_SEARCH_ARGUMENTS...: prints the windows xdotool's search finds now, an id
# a line; finding none is no failure. A window that goes while xdotool walks the tree (its program
# just ended, a menu closed) ends the whole search with BadWindow: that search is made again.
search_windows() {
    local err="$work/search-windows-$BASHPID.err" found tries=20
    until found=$(xdotool search "$@" 2>"$err") || ! grep -q '^X Error' "$err"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || { cat "$err" >&2; return 1; }
    done
    [ -z "$found" ] || echo "$found"
}

# find_window SECONDS XDOTOOL_SEARCH_ARGUMENTS...: waits at most SECONDS for a window the search
# finds, and prints the first.
find_window() {
    local tries=$(( $1 * 10 )) found; shift
    until found=$(search_windows --limit 1 "$@") && [ -n "$found" ]; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.1
    done
    echo "$found"
}
# window_appears SECONDS XDOTOOL_SEARCH_ARGUMENTS...: the same wait, for a check: prints nothing.
window_appears() { find_window "$@" >/dev/null; }

# window_of PID [SECONDS]: prints the id of the process's first visible window, waiting for one
# at most 20 s unless told.
window_of() { find_window "${2:-20}" --onlyvisible --pid "$1"; }

# basket_menu KEYS...: right-clicks the basket window $window, then walks its popup menu with the
# keys, as a user would.
# window_titled PID TITLE [SECONDS]: waits up to SECONDS (10) for a visible window of PID with that
# title and prints its id.
window_titled() {
    local tries=$(( ${3:-10} * 10 )) w
    while [ $tries -gt 0 ]; do
        for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
            if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$2" ]; then echo "$w"; return 0; fi
        done
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# answer_exit_question [SECONDS]: Yes to the basket's Exit question (No is the default button);
# fails when no question is shown within SECONDS (10).
answer_exit_question() {
    local question
    question=$(window_titled "$basket_pid" "退出" "${1:-10}") || return 1
    xdotool mousemove --window "$question" 10 10 click 1
    sleep 0.3
    xdotool key alt+y
}

basket_menu() {
    xdotool mousemove --window "$window" 27 27
    sleep 0.3
    xdotool click 3
    sleep 0.6
    xdotool key --delay 300 "$@"
    sleep 0.5
}

# basket_settings FILE LEFT TOP TARGET...: writes a settings file for a basket saved at LEFT, TOP,
# with one target per TARGET given as "NAME|FOLDER|TYPE|INFO", the first current. It is fully
# opaque and has no task bar button; opacity=N, current=N and notaskbar=0 before the call change those.
basket_settings() {
    local file=$1 left=$2 top=$3 i=0 target name folder type info list="" sections="" crlf=$'\r\n'
    shift 3
    for target in "$@"; do
        IFS='|' read -r name folder type info <<<"$target"
        list+="Target_$i=$name$crlf"
        sections+="[Target_$i]${crlf}Path=$folder${crlf}Type=$type${crlf}Info=$info$crlf"
        i=$((i + 1))
    done
    printf '[Targets]\r\n%s%s[Basket]\r\nOpacity=%s\r\nNoTaskBar=%s\r\n[State]\r\nPosLeft=%s\r\nPosTop=%s\r\nCurTarget=%s\r\n' \
        "$list" "$sections" "${opacity:-256}" "${notaskbar:-1}" "$left" "$top" "${current:-0}" >"$file"
}

# start_basket SETTINGS [NAME=VALUE...]: starts the real program on that settings file, with the
# environment given, its output in $work/basket.log. The update page is asked on the loopback's
# discard port, so the check fails at once and nothing leaves the machine. Sets basket_pid, and
# window once the basket shows.
start_basket() {
    local settings=$1; shift
    env "$@" "$DROPBASKET_BINARY" --settings "$settings" --update-url http://127.0.0.1:9/update/qev.htm \
        >"$work/basket.log" 2>&1 &
    basket_pid=$!
    pids+=("$basket_pid")
    window=$(window_of "$basket_pid") || { echo "the basket showed no window"; cat "$work/basket.log"; exit 1; }
    sleep 0.5
}
stop_basket() { kill "$basket_pid"; wait "$basket_pid" 2>/dev/null || true; }

# start_pcmanfm FOLDER: shows FOLDER in pcmanfm, with a private home and runtime folder so no
# other instance or setting interferes, and waits for its window.
start_pcmanfm() {
    mkdir -p "$work/fm/home" "$work/fm/run"
    HOME="$work/fm/home" XDG_CONFIG_HOME="$work/fm/home/.config" XDG_RUNTIME_DIR="$work/fm/run" \
        pcmanfm --no-desktop "$1" >"$work/fm.log" 2>&1 &
    pids+=($!)
    window_appears 20 --name "^$(basename "$1")\$" || return 1
    sleep 2
}

# pcmanfm_drag_all X Y: selects everything pcmanfm shows and drags it to (X, Y). With its fresh
# settings pcmanfm shows icons, the first at (207, 97).
pcmanfm_drag_all() {
    xdotool mousemove 400 300 click 1
    sleep 0.3
    xdotool key ctrl+a
    sleep 0.3
    drag 207 97 "$1" "$2"
}

# on_own_session_bus "$@": runs the script again on a session bus of its own (dbus-run-session),
# where it puts stand-ins for desktop services; call it first, right after sourcing this file.
on_own_session_bus() {
    [ -z "${E2E_OWN_SESSION_BUS:-}" ] || return 0
    rm -rf "$work"
    trap - EXIT
    exec env E2E_OWN_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@"
}

# silent_service KIND [NAME]: starts the stand-in service that takes its calls and never answers
# (silent_dbus_service.py), its log in $work/KIND.log, and waits until it is on the bus.
silent_service() {
    /usr/bin/python3 "$E2E_DIR/silent_dbus_service.py" "$@" >"$work/$1.log" 2>&1 &
    pids+=($!)
    wait_for_line "$work/$1.log" ready 20
}

# offer_drag TYPE=FILE...: shows a drag source at (0, 0) offering those types with the files'
# bytes (bench/offer_drag_source.py), its log in $work/source.log, and waits until it is shown.
offer_drag() {
    /usr/bin/python3 "$DROPBASKET_SOURCE_DIR/bench/offer_drag_source.py" "$@" >"$work/source.log" 2>&1 &
    pids+=($!)
    wait_for_line "$work/source.log" ready 20
}

# in_own_tmp COMMAND...: runs it with a /tmp of its own that still holds the work folder: an
# Xarchiver left running elsewhere on the machine would otherwise take its place through the
# single-instance socket /tmp/.xarchiver-socket. Needs root; as is without. Becomes the command,
# so ending its process ends the command's.
in_own_tmp() {
    if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
    exec unshare --mount --propagation private -- bash -c '
        set -e
        stash=$(mktemp -d /run/dropbasket-e2e.XXXXXX)
        mount --bind "$1" "$stash"
        mount -t tmpfs tmpfs /tmp
        mkdir -p "$1"
        mount --bind "$stash" "$1"
        umount "$stash"
        rmdir "$stash"
        shift
        exec "$@"' _ "$work" "$@"
}
