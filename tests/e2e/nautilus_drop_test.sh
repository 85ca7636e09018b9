#!/usr/bin/env bash
# A real drag of three files from Nautilus (GNOME Files, GTK 4) onto the running basket under
# Xvfb (DISPLAY from with-xvfb.sh), on a target that keeps link and text ("TU"). Nautilus offers
# its file list as text too, every path on one line; that text must not become a .txt file:
# the target ends up with the three copies and nothing else.
set -euo pipefail
source "$E2E_DIR/lib.sh"

files="$work/files"
mkdir -p "$files" "$work/target" "$work/home"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf 'one' >"$files/fm1.txt"
printf 'two' >"$files/fm 2.txt"
printf 'three' >"$files/fm3.txt"

# A private home, settings in memory, its own session bus: nothing outside $work is touched.
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" GSETTINGS_BACKEND=memory \
    GDK_BACKEND=x11 GSK_RENDERER=cairo NO_AT_BRIDGE=1 \
    dbus-run-session -- nautilus --new-window "$files" >"$work/nautilus.log" 2>&1 &
pids+=($!)
check "nautilus window appears" window_appears 40 --onlyvisible --class nautilus
sleep 3

basket_x=1000 basket_y=100
basket_settings "$work/settings.ini" "$basket_x" "$basket_y" "t|$work/target|0|TU"
start_basket "$work/settings.ini"

# Nautilus's 890 x 550 window sits at (0, 0) with its grid of icons, the first at (337, 125):
# select all in the view, then drag the first icon.
xdotool mousemove 600 400 click 1
sleep 0.3
xdotool key ctrl+a
sleep 0.5
drag 337 125 $((basket_x + 27)) $((basket_y + 27))
check "the three files arrive" wait_for "$work/target/fm3.txt"
check "the second arrives" wait_for "$work/target/fm 2.txt"
check "the first arrives" wait_for "$work/target/fm1.txt"
sleep 1
for f in fm1.txt "fm 2.txt" fm3.txt; do
    check "$f copied byte for byte" cmp -s "$files/$f" "$work/target/$f"
done
check "nothing else is saved (no text drop)" test "$(ls -A "$work/target" | wc -l)" -eq 3
check "the basket reported no failure" test ! -s "$work/basket.log"

if [ $failures -ne 0 ]; then
    echo "--- target"; ls -la "$work/target"
    echo "--- basket"; cat "$work/basket.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
