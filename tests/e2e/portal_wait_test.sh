#!/usr/bin/env bash
# A drag from a sandboxed program offering only the desktop portal's key, while the portal (a
# stand-in on a private session bus) takes the call and never answers: the basket takes the drop,
# its window answers the window manager's ping meanwhile, and Exit (Yes to the question) ends it
# within a second.
set -euo pipefail
source "$E2E_DIR/lib.sh"
on_own_session_bus "$@"

target="$work/target"
mkdir -p "$target"
basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"

check "the silent portal is on the bus" silent_service portal
printf 'key-1' >"$work/key"
check "the drag source is shown" offer_drag "application/vnd.portal.filetransfer=$work/key"

start_basket "$work/settings.ini"
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
check "the portal is asked for the files" wait_for_line "$work/portal.log" "called RetrieveFiles key-1" 10
# Held by the drop, the source would wait out the portal's 5 s.
check "the drag source was let go" wait_until 2 grep -q "^end" "$work/source.log"
check "the waiting basket answers the window manager" "$E2E_TOOLS_DIR/wm_ping_answered" "$window" 2
# The portal gives up after 5 s: Exit comes well before, while the save still waits.
basket_menu x
check "Exit during the wait asks the question" answer_exit_question
check "Yes ends the waiting basket within a second" wait_gone "$basket_pid" 1
check "nothing was saved" test -z "$(ls -A "$target")"

if [ $failures -ne 0 ]; then
    echo "--- basket"; cat "$work/basket.log"
    echo "--- portal"; cat "$work/portal.log"
    echo "--- source"; cat "$work/source.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
