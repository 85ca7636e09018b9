#!/usr/bin/env bash
# How the running basket answers while a drop waits on a D-Bus service that never answers, and
# while a cancel removes a waiting drop's staging folder of 200,000 files. Under a private Xvfb
# and session bus, wm_ping sends _NET_WM_PING every 5 ms:
#   - portal: a drag offering only a portal key is dropped while the portal (a stand-in) takes
#     the call and never answers; pinged from before the drop until 1 s after the call came.
#   - cancel: a drop from an Ark that never answers holds the queue, a direct-save drop waits
#     behind it and its staging folder is filled with 200,000 files; then Cancel saving is chosen
#     in the menu, pinged until both staging folders (and what they were renamed to) are gone.
#   - exit: a direct-save drop waits with 200,000 files in its staging folder, one held open for
#     writing; SIGTERM, and the time until the basket's process has ended.
# The anchor is a bare 54 x 54 Qt window (bench/bare_window) pinged alike in the same run; each
# ping line prints the longest round trip and its ratio to the anchor's. The cancel line also
# gives the time until the staging folders were gone against `rm -rf` of the same tree; the exit
# line the time against the bare window's end after SIGTERM.
#
# bench/silent_wait_ping_bench.sh [BUILD_DIR] [FILES]   (default: build, 200000; needs
#                                                       app/dropbasket, bench/wm_ping, bench/bare_window)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
files=${2:-200000}
if [ -z "${SILENT_WAIT_BENCH_XVFB:-}" ]; then
    exec env SILENT_WAIT_BENCH_XVFB=1 bash "$root/tests/e2e/with-xvfb.sh" dbus-run-session -- bash "$0" "$build" "$files"
fi

export E2E_DIR="$root/tests/e2e"
source "$E2E_DIR/lib.sh"
DROPBASKET_BINARY="$build/app/dropbasket"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
target="$work/target"
mkdir -p "$target"
basket_x=800 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$target|0|"
now() { date +%s.%N; }
ms_between() { echo "$1 $2" | awk '{ printf "%.0f", ($2 - $1) * 1000 }'; }
ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / ($2 > 0 ? $2 : 1) }'; }
calls() { grep -c "^called $1" "$2" 2>/dev/null || true; }

# ping_for WINDOW SECONDS: the longest round trip of WINDOW pinged for that long.
ping_for() {
    "$build/bench/wm_ping" "$1" 5 >"$work/anchor.txt" &
    local pinger=$!
    sleep "$2"
    kill -TERM "$pinger"
    wait "$pinger" || true
    read -r longest _ <"$work/anchor.txt"
    echo "$longest"
}

"$build/bench/bare_window" >/dev/null 2>&1 &
bare_pid=$!
pids+=("$bare_pid")
bare=$(window_of "$bare_pid") || { echo "the bare window did not show"; exit 1; }
anchor=$(ping_for "$bare" 3)
kill "$bare_pid"

# An offer_drag_source.py offering TYPE=VALUE pairs, its window at (0, 0); sets source_pid.
offer() {
    local args=() pair i=0
    for pair in "$@"; do
        printf '%s' "${pair#*=}" >"$work/offer-$i"
        args+=("${pair%%=*}=$work/offer-$i")
        i=$((i + 1))
    done
    /usr/bin/python3 "$here/offer_drag_source.py" "${args[@]}" >"$work/source.log" 2>&1 &
    source_pid=$!
    pids+=("$source_pid")
    wait_for_line "$work/source.log" ready 15 || { echo "the drag source did not start"; exit 1; }
}

# --- portal
/usr/bin/python3 "$E2E_DIR/silent_dbus_service.py" portal >"$work/portal.log" 2>&1 &
pids+=($!)
wait_for_line "$work/portal.log" ready 15 || { echo "the portal stand-in did not start"; exit 1; }
offer "application/vnd.portal.filetransfer=key-1"
start_basket "$work/settings.ini"
"$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
ping_pid=$!
sleep 0.3
drag 200 25 $((basket_x + 27)) $((basket_y + 27))
for _ in $(seq 100); do [ "$(calls RetrieveFiles "$work/portal.log")" -gt 0 ] && break; sleep 0.1; done
sleep 1
kill -TERM "$ping_pid"
wait "$ping_pid" || true
read -r longest pings unanswered <"$work/ping.txt"
printf 'silent portal:   longest round trip %6s ms (%s pings, %s unanswered), bare window %s ms: %s x%s\n' \
    "$longest" "$pings" "$unanswered" "$anchor" "$(ratio "$longest" "$anchor")" \
    "$([ "$(calls RetrieveFiles "$work/portal.log")" -gt 0 ] || echo ' (the portal was never called)')"
kill "$basket_pid" "$source_pid"
wait "$basket_pid" "$source_pid" 2>/dev/null || true

# --- cancel
/usr/bin/python3 "$E2E_DIR/silent_dbus_service.py" ark org.kde.ark-silent >"$work/ark.log" 2>&1 &
pids+=($!)
wait_for_line "$work/ark.log" ready 15 || { echo "the Ark stand-in did not start"; exit 1; }
start_basket "$work/settings.ini"
offer "application/x-kde-ark-dndextract-service=org.kde.ark-silent" "application/x-kde-ark-dndextract-path=/DndExtract/1"
drag 200 25 $((basket_x + 27)) $((basket_y + 27))
for _ in $(seq 100); do [ "$(calls extractSelectedFilesTo "$work/ark.log")" -gt 0 ] && break; sleep 0.1; done
kill "$source_pid"
/usr/bin/python3 "$E2E_DIR/xds_drag_source.py" >"$work/xds.log" 2>&1 &
pids+=($!)
wait_for_line "$work/xds.log" ready 15 || { echo "the direct-save source did not start"; exit 1; }
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
for _ in $(seq 100); do [ "$(find "$target" -maxdepth 1 -name '.dropbasket-staging-*' | wc -l)" -eq 2 ] && break; sleep 0.1; done
waiting=$(ls -td "$target"/.dropbasket-staging-* | head -1)
# The files a source would have written, and the same tree for rm to remove.
/usr/bin/python3 - "$waiting" "$work/rm-tree" "$files" <<'PY'
import os, sys
for folder in sys.argv[1:3]:
    os.makedirs(folder, exist_ok=True)
    for i in range(int(sys.argv[3])):
        os.close(os.open(os.path.join(folder, f"f{i:06d}"), os.O_CREAT | os.O_WRONLY, 0o600))
PY
sync
start=$(now); rm -rf "$work/rm-tree"; rm_ms=$(ms_between "$start" "$(now)")

"$build/bench/wm_ping" "$window" 5 >"$work/ping.txt" &
ping_pid=$!
sleep 0.3
start=$(now)
basket_menu c
hidden() { find "$target" -maxdepth 1 \( -name '.dropbasket-staging-*' -o -name '.dropbasket-discarded-*' \); }
for _ in $(seq 1200); do [ -z "$(hidden)" ] && break; sleep 0.05; done
gone_ms=$(ms_between "$start" "$(now)")
sleep 0.3
kill -TERM "$ping_pid"
wait "$ping_pid" || true
read -r longest pings unanswered <"$work/ping.txt"
left=$(hidden | wc -l)
printf 'cancel %s files: longest round trip %6s ms (%s pings, %s unanswered), bare window %s ms: %s x; staging folders gone after %s ms (menu included), rm -rf %s ms%s\n' \
    "$files" "$longest" "$pings" "$unanswered" "$anchor" "$(ratio "$longest" "$anchor")" "$gone_ms" "$rm_ms" \
    "$([ "$left" -eq 0 ] || echo " ($left staging folder(s) left)")"
kill "$basket_pid"
wait "$basket_pid" 2>/dev/null || true

# --- exit
# gone_after PID: SIGTERM, then the milliseconds until the process has ended.
gone_after() {
    local start
    start=$(now)
    kill -TERM "$1"
    while kill -0 "$1" 2>/dev/null; do sleep 0.01; done
    ms_between "$start" "$(now)"
}
"$build/bench/bare_window" >/dev/null 2>&1 &
bare_pid=$!
window_of "$bare_pid" >/dev/null || { echo "the bare window did not show"; exit 1; }
bare_ms=$(gone_after "$bare_pid")
rm -rf "$target" && mkdir -p "$target"
start_basket "$work/settings.ini"
drag 100 25 $((basket_x + 27)) $((basket_y + 27))
for _ in $(seq 100); do [ -n "$(find "$target" -maxdepth 1 -name '.dropbasket-staging-*')" ] && break; sleep 0.1; done
waiting=$(find "$target" -maxdepth 1 -name '.dropbasket-staging-*' | head -1)
/usr/bin/python3 -c 'import os, sys, time
os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT, 0o600)
print("held", flush=True)
time.sleep(3600)' "$waiting/held" >"$work/holder.log" &
pids+=($!)
wait_for_line "$work/holder.log" held 15 || { echo "no file is held open"; exit 1; }
/usr/bin/python3 - "$waiting" "$files" <<'PY'
import os, sys
for i in range(int(sys.argv[2])):
    os.close(os.open(os.path.join(sys.argv[1], f"f{i:06d}"), os.O_CREAT | os.O_WRONLY, 0o600))
PY
sleep 2
waited=$([ -d "$waiting" ] && echo yes || echo no)
basket_ms=$(gone_after "$basket_pid")
printf 'exit with %s staged files: the basket ended %s ms after SIGTERM, a bare window %s ms: %s x%s\n' \
    "$files" "$basket_ms" "$bare_ms" "$(ratio "$basket_ms" "$bare_ms")" \
    "$([ "$waited" = yes ] || echo ' (the drop was no longer waiting)')"
