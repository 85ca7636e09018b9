#!/usr/bin/env bash
# Real drags of a link from Chromium that linger over the running basket and are dropped on its
# third target tile, without a window manager and under openbox, under a private Xvfb. Chromium
# looks drop targets up in a window list it caches, so this is the check that the tiles, shown
# only while a drag lingers, are found by it. Not part of scripts/test.sh; installs the test kit
# (scripts/deps.sh --test, Chromium and openbox among it) and keeps Chromium off every network but
# the loopback.
#
# scripts/e2e-browser-tiles.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inner" ]; then
    build=$(realpath -m "${1:-$root/build}")
    bash "$root/scripts/deps.sh" --test  # Chromium and openbox are part of the test kit
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target dropbasket
    for wm in none openbox; do
        WM=$wm DROPBASKET_BINARY="$build/app/dropbasket" E2E_DIR="$root/tests/e2e" \
            bash "$root/tests/e2e/with-xvfb.sh" bash "$0" --inner || exit 1
    done
    exit 0
fi

if [ -z "${LOOPBACK_ONLY:-}" ]; then
    source "$root/tests/e2e/browsers.sh"
    loopback_only "$0" "$@"
fi
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/browsers.sh"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime" "$work/site"
cat >"$work/site/index.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>Drop page</title>
<style>body { margin: 0; font: 20px sans-serif; } #link { position: absolute; left: 20px; top: 20px; }</style>
</head><body><a id="link" href="https://example.org/page">A link</a></body></html>
HTML
/usr/bin/python3 -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q 'port [0-9]' "$work/server.log" && break; sleep 0.1; done
port=$(grep -o 'port [0-9]*' "$work/server.log" | head -1 | cut -d' ' -f2)
top=0
if [ "$WM" = openbox ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
    top=20  # openbox's title bar
fi
mkdir -p "$work/a" "$work/b" "$work/c"
basket_settings "$work/settings.ini" 800 100 "A|$work/a|0|" "B|$work/b|0|" "C|$work/c|0|"
start_basket "$work/settings.ini"
start_chromium "http://127.0.0.1:$port/index.html"
for _ in $(seq 100); do grep -q 'GET /index.html' "$work/server.log" && break; sleep 0.2; done
sleep 3

xdotool mousemove 40 $((top + 32)); sleep 0.2; xdotool mousedown 1; sleep 0.2
xdotool mousemove 45 $((top + 37)); sleep 0.05; xdotool mousemove 52 $((top + 44)); sleep 0.05
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove $((52 + (827 - 52) * i / 10)) $((top + 44 + (127 - top - 44) * i / 10)); sleep 0.05; done
for i in 1 2 3 4 5 6 7 8; do xdotool mousemove $((827 + i % 2)) 127; sleep 0.1; done
tiles=$(xdotool search --onlyvisible --name '^选择目标$' | head -1 || true)
check "$WM: lingering unfolds the tiles" test -n "$tiles"
if [ -n "$tiles" ]; then
    eval "$(xdotool getwindowgeometry --shell "$tiles")"
    tx=$((X + WIDTH / 2)) ty=$((Y + HEIGHT * 5 / 6))
    for i in 1 2 3 4 5 6 7 8; do xdotool mousemove $((827 + (tx - 827) * i / 8)) $((127 + (ty - 127) * i / 8)); sleep 0.05; done
    sleep 0.2; xdotool mousemove $((tx + 1)) "$ty"; sleep 0.3; xdotool mousemove "$tx" "$ty"; sleep 0.3
fi
xdotool mouseup 1
check "$WM: the link dropped on tile 3 is saved there" wait_for "$work/c/example.org.url"
check "$WM: nothing went to the current target" test -z "$(ls "$work/a")"
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
