#!/usr/bin/env bash
# Real drags under Xvfb (DISPLAY from with-xvfb.sh): from a GTK 3 drag source and from pcmanfm
# onto the drop probe, whose panel takes drops through the drop target component. Checks the
# drop types and the bytes pulled out of each drop, that drops are always copies, and that a
# drag with no usable format is refused.
set -euo pipefail
source "$E2E_DIR/lib.sh"

same_bytes() { cmp -s "$1" "$2"; }

mkdir -p "$work/files" "$work/out"
file_one="$work/files/two words é.txt"
file_two="$work/files/b.txt"
echo one >"$file_one"
echo two >"$file_two"

# Probe right of the sources, clear of pcmanfm's 640 x 480 window at (0, 0).
mkdir -p "$work/tmp"  # the probe is killed, not closed: its picture folder goes with $work
TMPDIR="$work/tmp" "$E2E_TOOLS_DIR/dropprobe" "$work/out" 800 100 200 200 >"$work/probe.log" 2>&1 &
pids+=($!)
wait_for_line "$work/probe.log" ready 15 || { echo "probe did not start"; cat "$work/probe.log"; exit 1; }
target_x=900 target_y=200

text='plain 中文 text'
html='<b>bold</b> é'
link='https://example.com/p?q=1&r=%C3%A9'
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "$text" "$html" "$link" "Example" "$file_one" "$file_two" \
    >"$work/source.log" 2>&1 &
source_pid=$!
pids+=($source_pid)
wait_for_line "$work/source.log" ready 15 || { echo "GTK source did not start"; cat "$work/source.log"; exit 1; }

printf '%s' "$text" >"$work/expected-text"
printf '%s' "$text" | iconv -f UTF-8 -t UTF-16LE >"$work/expected-unicode"
printf '%s' "$link" >"$work/expected-url"
printf '%s\n%s\n' "$file_one" "$file_two" >"$work/expected-files"

# Text: 8-bit and UTF-16 text; copied, although the source also allows a move.
drag 200 25 $target_x $target_y
check "text drop arrives" wait_for "$work/out/1/done"
check "text drop types" grep -qxF "dtText dtUnicodeText" "$work/out/1/types"
check "text bytes" same_bytes "$work/out/1/text" "$work/expected-text"
check "unicode text bytes" same_bytes "$work/out/1/unicode" "$work/expected-unicode"
check "text drop was a copy" wait_for_line "$work/source.log" "end text copy"

# HTML: the "HTML Format" block, its offsets pointing at the wrapped document and the fragment.
drag 200 75 $target_x $target_y
check "html drop arrives" wait_for "$work/out/2/done"
check "html drop types" grep -qxF "dtText dtUnicodeText dtHTML" "$work/out/2/types"
check "html format offsets" /usr/bin/python3 - "$work/out/2/html" "$html" <<'PY'
import re, sys
block = open(sys.argv[1], "rb").read()
fragment = sys.argv[2].encode()
value = lambda key: int(re.search(rb"^" + key + rb":(\d{10})\r$", block, re.M).group(1))
assert block.startswith(b"Version:1.0\r\n")
document = block[value(b"StartHTML"):value(b"EndHTML")]
assert document == b"<html><body><!--StartFragment-->" + fragment + b"<!--EndFragment--></body></html>", document
assert block[value(b"StartFragment"):value(b"EndFragment")] == fragment
assert value(b"EndHTML") == len(block)
PY

# Link: the URL as given, and the link as text.
drag 200 125 $target_x $target_y
check "link drop arrives" wait_for "$work/out/3/done"
check "link drop types" grep -qxF "dtText dtUnicodeText dtURL" "$work/out/3/types"
check "link url bytes" same_bytes "$work/out/3/url" "$work/expected-url"
check "link text bytes" same_bytes "$work/out/3/text" "$work/expected-url"

# Files: the decoded local paths in drop order, and no text.
drag 200 175 $target_x $target_y
check "file drop arrives" wait_for "$work/out/4/done"
check "file drop types" grep -qxF "dtFiles" "$work/out/4/types"
check "file paths" same_bytes "$work/out/4/files" "$work/expected-files"
check "file drop was a copy" wait_for_line "$work/source.log" "end files copy"

# Nothing usable: the drag is refused and no drop arrives.
drag 200 225 $target_x $target_y
check "unusable drag is refused" wait_for_line "$work/source.log" "failed nothing no-target"
check "unusable drag brings no drop" test ! -e "$work/out/5"

kill "$source_pid" 2>/dev/null || true

# pcmanfm.
mkdir -p "$work/fm/files"
fm_one="$work/fm/files/first file é.txt"
fm_two="$work/fm/files/second.txt"
echo one >"$fm_one"
echo two >"$fm_two"
check "pcmanfm window appears" start_pcmanfm "$work/fm/files"
pcmanfm_drag_all $target_x $target_y
printf '%s\n%s\n' "$fm_one" "$fm_two" >"$work/expected-fm-files"
check "pcmanfm drop arrives" wait_for "$work/out/5/done"
check "pcmanfm drop types" grep -qxF "dtFiles" "$work/out/5/types"
check "pcmanfm file paths" same_bytes "$work/out/5/files" "$work/expected-fm-files"
check "pcmanfm files stay where they were" test -f "$fm_one" -a -f "$fm_two"

if [ $failures -ne 0 ]; then
    echo "--- probe"; cat "$work/probe.log"; echo "--- source"; cat "$work/source.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
