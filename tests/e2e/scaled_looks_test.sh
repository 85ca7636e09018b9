#!/usr/bin/env bash
# The basket on a screen scaled by 1 and by 2, and the Options dialog in English at scale 2 in
# the Adwaita-Dark style: the basket's window takes the scaled size and shows the picture drawn
# for that scale, not the 1× picture enlarged; the dialog has the scaled room it asks for. With
# SCREENSHOT_DIR set, the pictures are kept there as basket-scale1.png, basket-scale2.png and
# options-dark-scale2.png.
set -euo pipefail
source "$E2E_DIR/lib.sh"

# en_US.UTF-8 from the system, or made once into a private folder.
locales=${TMPDIR:-/tmp}/dropbasket-test-locales
if ! locale -a | grep -qix 'en_US.utf8'; then
    [ -e "$locales/en_US.UTF-8/LC_CTYPE" ] || { mkdir -p "$locales"; localedef -i en_US -f UTF-8 "$locales/en_US.UTF-8"; }
    export LOCPATH=$locales
fi
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
keep() { if [ -n "${SCREENSHOT_DIR:-}" ]; then cp "$work/$1" "$SCREENSHOT_DIR/$1"; fi; }

# The targets are only shown, never saved into.
basket_settings "$work/settings.ini" 400 200 "Notes|/home/user/Notes|0|" "Web clips|/home/user/Web clips|1|"

start_basket "$work/settings.ini" QT_SCALE_FACTOR=1
check "at scale 1 the basket is 54 × 54" test "$(size_of "$window")" = 54x54
import -window "$window" "$work/basket-scale1.png"
keep basket-scale1.png
stop_basket

start_basket "$work/settings.ini" QT_SCALE_FACTOR=2
check "at scale 2 the basket is 108 × 108" test "$(size_of "$window")" = 108x108
import -window "$window" "$work/basket-scale2.png"
keep basket-scale2.png
# Inside its 3-pixel frame the window shows the picture drawn for scale 2, pixel for pixel (its
# upper half: the target's mark covers a lower corner).
convert "$work/basket-scale2.png" -crop 96x48+6+6 +repage "$work/picture-scale2.png"
convert "$DROPBASKET_SOURCE_DIR/assets/basket@2x.png" -crop 96x48+0+0 +repage "$work/drawn-scale2.png"
differing=$(compare -metric AE "$work/picture-scale2.png" "$work/drawn-scale2.png" null: 2>&1 || true)
check "at scale 2 the picture is the one drawn for that scale ($differing pixels differ)" test "${differing%% *}" -lt 20
stop_basket

if ! ls /usr/lib/*/qt6/plugins/styles/ 2>/dev/null | grep -qi adwaita; then
    echo "skip: the Options dialog in Adwaita-Dark needs the Adwaita Qt style (adwaita-qt6), not installed"
    exit $((failures > 0))
fi
start_basket "$work/settings.ini" QT_SCALE_FACTOR=2 QT_STYLE_OVERRIDE=Adwaita-Dark LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
# Options from the menu (its key O): the menu's own look is not what is checked here.
xdotool mousemove --window "$window" 54 54
sleep 0.3
xdotool click 3
sleep 0.6
xdotool key o
options=$(window_titled "$basket_pid" Options) || true
check "the menu opens Options" test -n "$options"
if [ -n "$options" ]; then
    sleep 0.5
    read -r width height < <(size_of "$options" | tr x ' ')
    check "at scale 2 Options has at least twice its form's room (${width}x$height)" \
        test "$width" -ge 788 -a "$height" -ge 600
    import -window "$options" "$work/options-dark-scale2.png"
    keep options-dark-scale2.png
    check "the dark style is in use" \
        test "$(convert "$work/options-dark-scale2.png" -colorspace Gray -format '%[fx:int(100*mean)]' info:)" -lt 40
fi
stop_basket
exit $((failures > 0))
