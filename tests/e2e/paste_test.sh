#!/usr/bin/env bash
# Paste under Xvfb: text, an HTML selection, a file list and a picture put on the clipboard by a
# real owner (xclip) are pasted into the running basket (menu, Ctrl+V, a middle click for the
# primary selection) and must give the files a drop of the same data gives. Then
# `dropbasket paste` saves the clipboard from the command line.
set -euo pipefail
source "$E2E_DIR/lib.sh"

mkdir -p "$work/notes" "$work/web" "$work/files"
printf '%%PDF-1.4 report\n' >"$work/files/report.pdf"
convert -size 4x3 xc:'#336699' PNG24:"$work/shot.png"

basket_settings "$work/settings.ini" 800 100 "Notes|$work/notes|0|" "Web|$work/web|1|"
start_basket "$work/settings.ini"

# own SELECTION TYPE: xclip takes the selection with standard input as its only TYPE and serves
# it until another owner comes.
own() { xclip -selection "$1" -t "$2" -i; sleep 0.3; }
# The drop picture, shown for half a second once a save has ended, takes no clicks: let it pass.
settle() { sleep 1.2; }
menu() { settle; basket_menu "$@"; }
same() { cmp -s "$1" "$2"; }
holds() { printf "$2" | cmp -s "$1" -; }  # holds FILE PRINTF-FORMAT: the file's exact bytes

# --- text through the menu, saved as a drop of the same text is ------------------------------
printf 'Pasted line: 中文\nsecond line' | own clipboard UTF8_STRING
menu p
check "text pasted from the menu" wait_for "$work/notes/Pasted line： 中文.txt"
check "the pasted text file holds the text in CR LF lines" \
    holds "$work/notes/Pasted line： 中文.txt" 'Pasted line: 中文\r\nsecond line\r\n'

# --- an HTML selection with Ctrl+V into the HTML target ----------------------------------------
menu t 1
printf '<html><head><title>Recipes</title></head><body><b>Soup</b> of the day</body></html>' >"$work/page.html"
own clipboard text/html <"$work/page.html"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key ctrl+v
check "the HTML selection pasted with Ctrl+V" wait_for "$work/web/Recipes.htm"
check "the pasted document is the whole page" holds "$work/web/Recipes.htm" \
    '<html><head><title>Recipes</title></head><body><b>Soup</b> of the day</body></html>\r\n'

# --- files copied in a file manager -------------------------------------------------------------
menu t 0
printf 'file://%s\r\n' "$work/files/report.pdf" | own clipboard text/uri-list
menu p
check "the copied file pasted" wait_for "$work/notes/report.pdf"
check "the pasted file is a copy" same "$work/notes/report.pdf" "$work/files/report.pdf"

# --- a screenshot: a picture alone --------------------------------------------------------------
own clipboard image/png <"$work/shot.png"
menu p
for _ in $(seq 50); do ls "$work/notes" | grep -q '^图片 ' && break; sleep 0.1; done
picture=$(cd "$work/notes" && ls | grep '^图片 ' || true)
check "the picture is named after the moment" grep -Eq '^图片 [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\.png$' <<<"$picture"
check "the picture's bytes are kept" same "$work/notes/$picture" "$work/shot.png"

# --- the primary selection with a middle click ---------------------------------------------------
printf 'Selected words' | own primary UTF8_STRING
settle
xdotool mousemove --window "$window" 27 27 click 2
check "the primary selection pasted with a middle click" wait_for "$work/notes/Selected words.txt"
check "the pasted selection's bytes" holds "$work/notes/Selected words.txt" 'Selected words\r\n'

# --- nothing usable: nothing saved, no message ---------------------------------------------------
before=$(ls "$work/notes" | wc -l)
printf 'x' | own clipboard application/x-unknown
menu p
sleep 1
check "nothing usable saves nothing" test "$(ls "$work/notes" | wc -l)" -eq "$before"
check "nothing usable shows no message" test "$(xdotool search --onlyvisible --pid "$basket_pid" | wc -l)" -eq 1
check "the basket is still running" kill -0 "$basket_pid"

# --- the command line -----------------------------------------------------------------------------
mkdir -p "$work/cli"
printf 'From the command line' | own clipboard UTF8_STRING
out=$("$DROPBASKET_BINARY" paste --to "$work/cli" 2>"$work/cli.err") && status=0 || status=$?
check "paste prints the saved path" test "$out" = "$work/cli/From the command line.txt"
check "paste exits 0 when it saved" test "$status" -eq 0
check "the file pasted from the command line holds the text" \
    holds "$work/cli/From the command line.txt" 'From the command line\r\n'
own clipboard image/png <"$work/shot.png"
out=$("$DROPBASKET_BINARY" paste --settings "$work/settings.ini" --target 0 2>>"$work/cli.err") && status=0 || status=$?
check "paste saves a picture into a settings target" bash -c "[ $status -eq 0 ] && cmp -s '$out' '$work/shot.png'"
printf 'https://example.org/pasted/page\r\n' | own clipboard text/uri-list
out=$("$DROPBASKET_BINARY" paste --settings "$work/settings.ini" --target 0 2>>"$work/cli.err") && status=0 || status=$?
check "paste saves a link as a .url named after its host" test "$status" -eq 0 -a "$out" = "$work/notes/example.org.url"
"$DROPBASKET_BINARY" recent --settings "$work/settings.ini" --json -n 1 >"$work/recent.json"
check "the pasted link is in the history with its origin" python3 - "$work/recent.json" "$out" <<'PY'
import json, sys
record = json.loads(open(sys.argv[1]).readline())
assert record["paths"] == [sys.argv[2]] and record["origin"] == "https://example.org/pasted/page", record
PY
printf 'Primary words' | own primary UTF8_STRING
out=$("$DROPBASKET_BINARY" paste --primary --to "$work/cli" 2>>"$work/cli.err") && status=0 || status=$?
check "paste --primary exits 0" test "$status" -eq 0
check "paste --primary prints the path of the primary selection's file" test "$out" = "$work/cli/Primary words.txt"
check "paste --primary saves the primary selection" holds "$work/cli/Primary words.txt" 'Primary words\r\n'
printf 'x' | own clipboard application/x-unknown
"$DROPBASKET_BINARY" paste --to "$work/cli" >/dev/null 2>&1 && status=0 || status=$?
check "paste exits 1 when the clipboard holds nothing usable" test "$status" -eq 1
"$DROPBASKET_BINARY" paste --bogus >/dev/null 2>&1 && status=0 || status=$?
check "paste exits 2 for a bad command line" test "$status" -eq 2
(unset DISPLAY; "$DROPBASKET_BINARY" paste --to "$work/cli" >/dev/null 2>&1) && status=0 || status=$?
check "paste without a display exits 1" test "$status" -eq 1

[ $failures -eq 0 ] || { echo "--- folders"; ls -R "$work/notes" "$work/web" "$work/cli"; echo "--- basket log"; cat "$work/basket.log"; cat "$work/cli.err"; }
exit $((failures > 0))
