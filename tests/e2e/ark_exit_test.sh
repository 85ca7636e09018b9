#!/usr/bin/env bash
# A drag of an archive member from an Ark that takes the extraction call and never answers it (a
# stand-in on a private session bus). While the basket waits, its window answers the window
# manager's ping; Exit or the window manager's close (and Yes to the question) ends it within a
# second, so does SIGTERM, and none leaves a staging folder.
set -euo pipefail
source "$E2E_DIR/lib.sh"
on_own_session_bus "$@"

target="$work/target"
mkdir -p "$target"
basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"

check "the silent Ark is on the bus" silent_service ark org.kde.ark-silent
printf 'org.kde.ark-silent' >"$work/service"
printf '/DndExtract/1' >"$work/path"
check "the drag source is shown" offer_drag \
    "application/x-kde-ark-dndextract-service=$work/service" "application/x-kde-ark-dndextract-path=$work/path"

staging_folders() { find "$target" -maxdepth 1 -name '.dropbasket-staging-*' | wc -l; }
calls() { grep -c '^called' "$work/ark.log" || true; }

# drop_on_waiting_basket: starts the basket and drags the member onto it, until Ark is called.
drop_on_waiting_basket() {
    local before
    before=$(calls)
    start_basket "$work/settings.ini"
    drag 100 25 $((basket_x + 27)) $((basket_y + 27))
    local tries=100
    while [ "$(calls)" -le "$before" ] && [ $tries -gt 0 ]; do sleep 0.1; tries=$((tries - 1)); done
    [ "$(calls)" -gt "$before" ]
}

check "Ark is asked to extract" drop_on_waiting_basket
check "the waiting basket answers the window manager" "$E2E_TOOLS_DIR/wm_ping_answered" "$window" 2
check "the basket waits with a staging folder" test "$(staging_folders)" -eq 1
basket_menu x
check "Exit during the wait asks the question" answer_exit_question
check "Yes ends the waiting basket within a second" wait_gone "$basket_pid" 1
check "no staging folder is left after Exit" test -z "$(ls -A "$target")"

check "Ark is asked again" drop_on_waiting_basket
"$E2E_TOOLS_DIR/wm_delete" "$window"
check "closing the waiting basket asks the Exit question" answer_exit_question
check "Yes to the close ends the waiting basket within a second" wait_gone "$basket_pid" 1
check "no staging folder is left after the close" test -z "$(ls -A "$target")"

check "Ark is asked a third time" drop_on_waiting_basket
kill -TERM "$basket_pid"
check "SIGTERM ends the waiting basket within a second" wait_gone "$basket_pid" 1
check "no staging folder is left after SIGTERM" test -z "$(ls -A "$target")"

if [ $failures -ne 0 ]; then
    echo "--- target"; ls -laR "$target"
    echo "--- basket"; cat "$work/basket.log"
    echo "--- ark"; cat "$work/ark.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
