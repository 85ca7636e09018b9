#!/usr/bin/env bash
# Real drags from Chromium and Firefox ESR onto the drop probe (a window whose panel takes drops
# through the drop target component), under a private Xvfb: a link, a text selection and a
# picture from a page served on 127.0.0.1, checking the drop types and the bytes of each drop.
# Not part of scripts/test.sh; installs the test kit (scripts/deps.sh --test, the browsers among
# them) and keeps the browsers off every network but the loopback.
#
# scripts/e2e-browsers.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--inner" ]; then
    build=$(realpath -m "${1:-$root/build}")
    bash "$root/scripts/deps.sh" --test  # the browsers are part of the test kit
    cmake -S "$root" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target dropprobe
    exec bash "$root/tests/e2e/with-xvfb.sh" bash "$0" --inner "$build"
fi
if [ -z "${LOOPBACK_ONLY:-}" ]; then
    source "$root/tests/e2e/browsers.sh"
    loopback_only "$0" "$@"
fi

build=$2
# E2E_KEEP=1 keeps the drops, pages and browser logs for a look afterwards.
source "$root/tests/e2e/lib.sh"
source "$root/tests/e2e/browsers.sh"

has_types() {
    local t
    for t in "${@:2}"; do
        grep -qw -- "$t" "$1/types" 2>/dev/null || { echo "     types: $(cat "$1/types" 2>/dev/null)"; return 1; }
    done
}

# The page: a link, a paragraph and a 96 x 64 picture at fixed places.
mkdir -p "$work/site" "$work/out"
/usr/bin/python3 - "$work/site/pic.png" <<'PY'
import struct, sys, zlib
w, h = 96, 64
rows = b"".join(b"\0" + b"".join(bytes((x * 2, y * 4, 128)) for x in range(w)) for y in range(h))
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
cat >"$work/site/index.html" <<'HTML'
<!doctype html>
<html><head><meta charset="utf-8"><title>Drop page</title>
<style>
body { margin: 0; font: 20px sans-serif; }
#link { position: absolute; left: 20px; top: 20px; }
#para { position: absolute; left: 20px; top: 100px; margin: 0; width: 500px; }
#pic { position: absolute; left: 20px; top: 200px; }
</style></head>
<body>
<a id="link" href="/target/page%20one.html?x=1">A link é</a>
<p id="para">Selected words 中文 here</p>
<img id="pic" src="pic.png" alt="A picture" width="96" height="64">
</body></html>
HTML
/usr/bin/python3 - "$work/site" >"$work/server.port" 2>"$work/server.log" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
pids+=($!)
for _ in $(seq 50); do [ -s "$work/server.port" ] && break; sleep 0.1; done
port=$(head -1 "$work/server.port")
page="http://127.0.0.1:$port/index.html"
link="http://127.0.0.1:$port/target/page%20one.html?x=1"

mkdir -p "$work/tmp"  # the probe is killed, not closed: its picture folder goes with $work
TMPDIR="$work/tmp" "$build/tests/e2e/dropprobe" "$work/out" 800 100 200 200 >"$work/probe.log" 2>&1 &
pids+=($!)
wait_for_line "$work/probe.log" ready 15 || { echo "probe did not start"; exit 1; }
target_x=900 target_y=200
drops=0

# drag_and_check BROWSER: link, selection, picture from the page at the top left of the screen.
drag_and_check() {
    local name=$1 d

    drag 40 32 $target_x $target_y
    drops=$((drops + 1)); d="$work/out/$drops"
    check "$name link drop arrives" wait_for "$d/done"
    check "$name link types" has_types "$d" dtText dtURL
    check "$name link url" test "$(cat "$d/url" 2>/dev/null)" = "$link"

    xdotool mousemove 60 112 click --repeat 3 --delay 80 1
    sleep 0.5
    drag 60 112 $target_x $target_y
    drops=$((drops + 1)); d="$work/out/$drops"
    check "$name selection drop arrives" wait_for "$d/done"
    check "$name selection types" has_types "$d" dtText dtUnicodeText dtHTML
    check "$name selection text" grep -qF "Selected words 中文 here" "$d/text"
    check "$name selection html" /usr/bin/python3 - "$d/html" <<'PY'
import re, sys
block = open(sys.argv[1], "rb").read()
value = lambda key: int(re.search(rb"^" + key + rb":(\d{10})\r$", block, re.M).group(1))
document = block[value(b"StartHTML"):value(b"EndHTML")]
fragment = block[value(b"StartFragment"):value(b"EndFragment")]
assert document.startswith(b"<html") and document.endswith(b"</html>"), document
assert "Selected words 中文 here".encode() in fragment and fragment in document, fragment
PY

    # Clear the selection first: a selection drag would start from the picture otherwise.
    xdotool mousemove 400 500 click 1
    sleep 0.5
    drag 68 232 $target_x $target_y
    drops=$((drops + 1)); d="$work/out/$drops"
    check "$name picture drop arrives" wait_for "$d/done"
    check "$name picture types" has_types "$d" dtFiles dtBitmap
    check "$name picture bitmap" grep -qxF "96 x 64" "$d/bitmap"
    local file
    file=$(head -1 "$d/files" 2>/dev/null || true)
    check "$name picture file name" test "$(basename "$file")" = pic.png
    check "$name picture file is the picture" /usr/bin/python3 - "$file" "$work/site/pic.png" "$name" <<'PY'
import struct, sys
got, original, browser = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3]
if browser == "chromium":
    assert got == original, "not the original bytes"
else:  # Firefox re-encodes the picture
    assert got.startswith(b"\x89PNG\r\n\x1a\n") and struct.unpack(">II", got[16:24]) == (96, 64)
PY
}

echo "--- chromium"
start_chromium "$page"
for _ in $(seq 100); do grep -q 'GET /pic.png' "$work/server.log" && break; sleep 0.2; done
sleep 2
drag_and_check chromium
stop_browser

echo "--- firefox"
: >"$work/server.log"
start_firefox "$page"
for _ in $(seq 150); do grep -q 'GET /pic.png' "$work/server.log" && break; sleep 0.2; done
sleep 3
# The kiosk window covers the screen: bring the probe back on top (there is no window manager).
xdotool search --name '^dropprobe$' windowraise >/dev/null
sleep 0.5
drag_and_check firefox
stop_browser

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
