# What every end-to-end script shares; source it after `set -euo pipefail`. It brings in the
# drag helpers, makes the work folder $work, ends the processes listed in pids and removes $work
# on exit (E2E_KEEP=1 keeps it for a look afterwards), and counts checks.
source "$(dirname "${BASH_SOURCE[0]}")/xdnd_drag.sh"

export LANG=C.UTF-8 LC_ALL=C.UTF-8

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ -n "${E2E_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

passed=0 failures=0
check() {  # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok   $what"; passed=$((passed + 1)); else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# wait_gone PID [SECONDS]: until the process has ended, at most 5 s unless told.
wait_gone() {
    local tries=$(( ${2:-5} * 10 ))
    while kill -0 "$1" 2>/dev/null && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    ! kill -0 "$1" 2>/dev/null
}

# window_of PID [SECONDS]: prints the id of the process's first visible window, waiting for one
# at most 20 s unless told.
window_of() {
    timeout "${2:-20}" xdotool search --sync --limit 1 --onlyvisible --pid "$1" 2>/dev/null
}

# basket_menu KEYS...: right-clicks the basket window $window, then walks its popup menu with the
# keys, as a user would.
basket_menu() {
    xdotool mousemove --window "$window" 27 27
    sleep 0.3
    xdotool click 3
    sleep 0.6
    xdotool key --delay 300 "$@"
    sleep 0.5
}
