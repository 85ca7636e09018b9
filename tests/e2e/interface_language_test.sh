#!/usr/bin/env bash
# The basket under an English desktop (en_US.UTF-8) and under C.UTF-8 takes the same real drags
# and writes the same files, names made from text included. Its menu and Targets submenu, read
# through the accessibility interface, hold under the first the English translation of each
# Chinese text the second shows. With SCREENSHOT_DIR set, a picture of the English menu is kept
# there as basket-en.png. The whole runs on a private session bus, with its accessibility bus.
set -euo pipefail
source "$E2E_DIR/lib.sh"
on_own_session_bus "$@"
# Started before the baskets, so that they find it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
mkdir -p "$work/files"
printf 'one\n' >"$work/files/a.txt"
printf '\x00\x01binary\xff' >"$work/files/b.bin"

# en_US.UTF-8 from the system, or made into this run's own folder.
if ! locale -a | grep -qix 'en_US.utf8'; then
    mkdir -p "$work/locales"
    localedef -i en_US -f UTF-8 "$work/locales/en_US.UTF-8"
    export LOCPATH=$work/locales
fi

basket_x=800 basket_y=100
target_x=$((basket_x + 27)) target_y=$((basket_y + 27))

text=$'First line: 中文\nsecond line'
link='https://example.com/path/page?q=1'
/usr/bin/python3 "$E2E_DIR/gtk_drag_source.py" "$text" '<b>Hello</b>' "$link" "Example" "$work/files/a.txt" "$work/files/b.bin" \
    >"$work/source.log" 2>&1 &
pids+=($!)
wait_for_line "$work/source.log" ready 15 || { echo "GTK source did not start"; cat "$work/source.log"; exit 1; }

# drops_under LOCALE FOLDER: starts the basket under the locale, drags text, a link and files onto
# it, and ends it once the files are there.
drops_under() {
    mkdir -p "$2"
    basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "Notes|$2|0|" "Web clips|$2|1|"
    start_basket "$work/settings.ini" "LC_ALL=$1" "LANG=$1" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    # Each locale's log under its own name; the running basket writes on into the moved file.
    mv "$work/basket.log" "$work/basket-$1.log"
    drag 200 25 $target_x $target_y
    wait_for "$2/First line： 中文.txt" || true
    drag 200 125 $target_x $target_y
    wait_for "$2/example.com.url" || true
    drag 200 175 $target_x $target_y
    wait_for "$2/b.bin" || true
    sleep 0.5
}

# menu_texts FILE: opens the basket's menu, then its Targets submenu, and writes the texts of both
# into FILE, a line each, as the basket's accessibility interface tells them.
menu_texts() {
    local file=$1 listener
    /usr/bin/python3 "$E2E_DIR/menu_texts.py" listen "$basket_pid" >"$file" 2>"$file.err" &
    listener=$!
    pids+=("$listener")
    wait_for_line "$file" ready 20
    xdotool mousemove --window "$window" 27 27 click 3
    wait_until 20 eval '[ -n "$(search_windows --onlyvisible --pid "$basket_pid" | grep -vx "$window")" ]'
    xdotool key Down
    wait_until 20 eval '[ "$(grep -cv "^ready$" "$file")" -ge 1 ]'
    xdotool key Right
    wait_until 20 eval '[ "$(grep -cv "^ready$" "$file")" -ge 2 ]'
    kill "$listener"
}

drops_under C.UTF-8 "$work/c"
check "the C.UTF-8 basket tells its menus' texts" menu_texts "$work/menu-zh.txt"
xdotool key Escape Escape
stop_basket
drops_under en_US.UTF-8 "$work/en"
check "the en_US.UTF-8 basket tells its menus' texts" menu_texts "$work/menu-en.txt"

# A screenshot pasted into the English basket is named in English; the paste reads the
# clipboard in a child process, which takes the basket's word for it.
convert -size 4x3 xc:'#336699' PNG24:"$work/shot.png"
mkdir -p "$work/pasted"
basket_settings "$work/paste.ini" "$basket_x" "$basket_y" "Pasted|$work/pasted|0|"
stop_basket
start_basket "$work/paste.ini" "LC_ALL=en_US.UTF-8" "LANG=en_US.UTF-8"
mv "$work/basket.log" "$work/basket-en_US.UTF-8-paste.log"
xclip -selection clipboard -t image/png -i <"$work/shot.png"
sleep 0.3
basket_menu p
for _ in $(seq 100); do [ -n "$(ls "$work/pasted")" ] && break; sleep 0.1; done
check "a picture pasted in English is named Picture and the moment" \
    grep -Eq '^Picture [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\.png$' <<<"$(ls "$work/pasted")"
check "the picture pasted in English keeps its bytes" cmp -s "$work/pasted/$(ls "$work/pasted")" "$work/shot.png"
stop_basket
start_basket "$work/settings.ini" "LC_ALL=en_US.UTF-8" "LANG=en_US.UTF-8"
mv "$work/basket.log" "$work/basket-en_US.UTF-8-menu.log"

listing() { (cd "$1" && find . -type f | LC_ALL=C sort); }
check "the C.UTF-8 basket saved the drops" test "$(listing "$work/c" | wc -l)" -ge 4
check "en_US.UTF-8 saves the same file names" diff <(listing "$work/c") <(listing "$work/en")
check "en_US.UTF-8 saves the same bytes" diff -r "$work/c" "$work/en"
check "the English menus translate the Chinese ones, item by item" \
    /usr/bin/python3 "$E2E_DIR/menu_texts.py" compare "$DROPBASKET_SOURCE_DIR/translations/dropbasket_en.ts" \
    "$work/menu-zh.txt" "$work/menu-en.txt"

# The English menu, Targets submenu open, as it is still shown.
if [ -n "${SCREENSHOT_DIR:-}" ]; then
    import -window root -crop "520x260+$basket_x+$basket_y" +repage "$work/menu-raw.png"
    convert "$work/menu-raw.png" -trim +repage "$SCREENSHOT_DIR/basket-en.png"
fi
xdotool key Escape Escape
stop_basket

check "the baskets reported no failure" \
    test ! -s "$work/basket-C.UTF-8.log" -a ! -s "$work/basket-en_US.UTF-8.log" -a ! -s "$work/basket-en_US.UTF-8-paste.log"
[ $failures -eq 0 ] || { echo "--- folders"; ls -R "$work/c" "$work/en"; cat "$work"/basket-*.log; echo "--- menus"; cat "$work"/menu-*.txt*; }
exit $((failures > 0))
