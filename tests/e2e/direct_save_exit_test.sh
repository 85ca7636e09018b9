#!/usr/bin/env bash
# A direct-save drag from a source that answers "S" but never writes (DISPLAY from with-xvfb.sh):
# while the basket waits for the file, SIGTERM ends it and no staging folder is left; a basket
# killed outright leaves its staging folder, and the next start removes it; left alone, the wait
# ends with a box. Closing the window during the wait asks the Exit question, and Yes ends the
# basket, leaving no staging folder.
set -euo pipefail
source "$E2E_DIR/lib.sh"

target="$work/target"
mkdir -p "$target"
basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"

/usr/bin/python3 "$E2E_DIR/xds_drag_source.py" >"$work/source.log" 2>&1 &
pids+=($!)
check "the source is shown" wait_for_line "$work/source.log" ready 20

staging_folders() { find "$target" -maxdepth 1 -name '.dropbasket-staging-*' | wc -l; }
# waiting: the basket took the drop and waits for the source to write, in its staging folder.
waiting() { [ "$(staging_folders)" -eq 1 ]; }

start_basket "$work/settings.ini"
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
check "the basket waits with a staging folder" wait_until 20 waiting
kill -TERM "$basket_pid"
check "SIGTERM ends the waiting basket" wait_gone "$basket_pid" 20
check "no staging folder is left after SIGTERM" test -z "$(ls -A "$target")"

start_basket "$work/settings.ini"
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
check "the basket waits again" wait_until 20 waiting
"$E2E_TOOLS_DIR/wm_delete" "$window"
check "closing the waiting basket asks the Exit question" answer_exit_question 20
check "Yes ends the waiting basket" wait_gone "$basket_pid" 20
check "no staging folder is left after Yes" test -z "$(ls -A "$target")"

start_basket "$work/settings.ini"
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
check "the basket waits a third time" wait_until 20 waiting
kill -KILL "$basket_pid"
check "SIGKILL ends it" wait_gone "$basket_pid" 20
check "a killed basket leaves its staging folder" waiting
start_basket "$work/settings.ini"
check "the next start removes it" test -z "$(ls -A "$target")"

# Left alone, the wait ends: the "错误" box names the file and the staging folder is gone.
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
check "a box tells the file was not saved" window_appears 30 --onlyvisible --name '^错误$'
check "no staging folder is left after the wait" test -z "$(ls -A "$target")"
kill -TERM "$basket_pid"
wait_gone "$basket_pid" || true

if [ $failures -ne 0 ]; then
    echo "--- target"; ls -laR "$target"
    echo "--- basket"; cat "$work/basket.log"
    echo "--- source"; cat "$work/source.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
