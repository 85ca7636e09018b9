#!/usr/bin/env bash
# Real drags onto the running basket under Xvfb (DISPLAY from with-xvfb.sh): text, a link and
# files onto a TEXT target, an HTML selection and plain text onto an HTML target. Checks the files written into
# the target folders and that the basket shows its "dropped" picture and then its normal one.
set -euo pipefail
source "$E2E_DIR/lib.sh"

holds() { printf "$2" | cmp -s "$1" -; }  # holds FILE PRINTF-FORMAT: the file's exact bytes

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
mkdir -p "$work/text" "$work/html" "$work/files" "$work/shots"
printf 'one\n' >"$work/files/a.txt"
printf '\x00\x01binary\xff' >"$work/files/b.bin"
touch -d '2020-01-02 03:04:05' "$work/files/b.bin"

# The basket sits at (800, 100); the drag source's rows are at the left (gtk_drag_source.py).
basket_x=800 basket_y=100
target_x=$((basket_x + 27)) target_y=$((basket_y + 27))
settings() {  # settings TYPE FOLDER: one target, current, with the basket's position
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$2|$1|"
}

shot() { import -window root -crop "54x54+$basket_x+$basket_y" "$work/shots/$1.png"; }
# compare answers 0 for the same pictures, 1 for different ones and 2 when it could not compare.
differs() { local status=0; compare -metric AE "$1" "$2" null: 2>/dev/null || status=$?; [ "$status" -eq 1 ]; }

text=$'First line: 中文\nsecond line'
html='<b>Hello</b> world'
link='https://example.com/path/page?q=1'
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "$text" "$html" "$link" "Example" "$work/files/a.txt" "$work/files/b.bin" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 15 || { echo "GTK source did not start"; cat "$work/source.log"; exit 1; }

# --- a TEXT target -----------------------------------------------------------------------------
settings 0 "$work/text/"
start_basket "$work/settings.ini"
shot rest

# Text: named after its first line, ":" as its look-alike, lines ended by CR LF.
drag 200 25 $target_x $target_y &
drag_pid=$!
check "text saved" wait_for "$work/text/First line： 中文.txt"
# The feedback follows the end of the save, for half a second: look for it meanwhile.
dropped_shown() {
    local i
    for i in $(seq 20); do
        shot dropped
        differs "$work/shots/rest.png" "$work/shots/dropped.png" && return 0
        sleep 0.02
    done
    return 1
}
check "dropped picture shown" dropped_shown
wait "$drag_pid"
check "text bytes" holds "$work/text/First line： 中文.txt" 'First line: 中文\r\nsecond line\r\n'
sleep 1
shot after
same_picture() { compare -metric AE "$1" "$2" null: 2>/dev/null; }
check "normal picture back after the feedback" same_picture "$work/shots/rest.png" "$work/shots/after.png"

# Link: an Internet Shortcut named after the host, and the link as text (its name cut to 32).
drag 200 125 $target_x $target_y
check "link saved" wait_for "$work/text/example.com.url"
check "link bytes" holds "$work/text/example.com.url" "[InternetShortcut]\r\nURL=$link\r\n"
check "link text saved" wait_for "$work/text/https：÷÷example.com÷path÷page？q=.txt"
check "link text bytes" holds "$work/text/https：÷÷example.com÷path÷page？q=.txt" "$link\r\n"

# Files: exact copies with their modification time, never replacing what is there.
drag 200 175 $target_x $target_y
check "files copied" wait_for "$work/text/b.bin"
check "copy bytes" cmp -s "$work/files/b.bin" "$work/text/b.bin"
check "copy keeps its time" test "$(stat -c %Y "$work/files/b.bin")" = "$(stat -c %Y "$work/text/b.bin")"
check "copy of a.txt" cmp -s "$work/files/a.txt" "$work/text/a.txt"
drag 200 175 $target_x $target_y
check "second drop gets free names" wait_for "$work/text/b(1).bin"
check "second copy bytes" cmp -s "$work/files/b.bin" "$work/text/b(1).bin"
check "second copy of a.txt" cmp -s "$work/files/a.txt" "$work/text/a(1).txt"
check "first copy untouched" cmp -s "$work/files/a.txt" "$work/text/a.txt"
stop_basket

# --- an HTML target ----------------------------------------------------------------------------
settings 1 "$work/html"
start_basket "$work/settings.ini"
drag 200 75 $target_x $target_y
check "html saved under the selection's first words" wait_for "$work/html/Hello.htm"
check "html holds the whole document" holds "$work/html/Hello.htm" \
    '<html><body><!--StartFragment--><b>Hello</b> world<!--EndFragment--></body></html>\r\n'
check "plain text beside a page not saved on an HTML target" test "$(ls "$work/html" | wc -l)" -eq 1
drag 200 25 $target_x $target_y
check "text without a page saved as text on an HTML target" wait_for "$work/html/First line： 中文.txt"
check "that text file holds the text in CR LF lines" \
    holds "$work/html/First line： 中文.txt" 'First line: 中文\r\nsecond line\r\n'
stop_basket

check "basket reported no failure" test ! -s "$work/basket.log"
[ $failures -eq 0 ] || { echo "--- target folders"; ls -R "$work/text" "$work/html"; echo "--- basket log"; cat "$work/basket.log"; echo "--- source log"; cat "$work/source.log"; }
exit $((failures > 0))
