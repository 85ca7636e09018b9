#!/usr/bin/env bash
# Real drags from pcmanfm onto the running basket under Xvfb (DISPLAY from with-xvfb.sh), with
# the basket started under a GBK locale and under C.UTF-8: a file with a Chinese name, one whose
# name is not valid UTF-8, and a folder tree (nested folder, executable, symbolic links, a FIFO).
# The copies must carry the same name bytes, contents, modes and times, the folder must come
# whole, and the file manager's text rendering of the list must not be saved as text.
set -euo pipefail
source "$E2E_DIR/lib.sh"

# A GBK locale of our own: nothing is installed into the system.
mkdir -p "$work/locale"
localedef -i zh_CN -f GBK "$work/locale/zh_CN.GBK" 2>"$work/localedef.log" || true
[ "$(LOCPATH="$work/locale" LC_ALL=zh_CN.GBK locale charmap 2>/dev/null)" = GBK ] ||
    { echo "localedef made no GBK locale"; cat "$work/localedef.log"; exit 1; }

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
files="$work/fm/files"
mkdir -p "$files"
report="$files/报告 é.txt"
bad="$files/$(printf 'bad\377name.txt')"
album="$files/相册"
printf 'report\n' >"$report"
chmod 600 "$report"
printf 'bytes \000\377' >"$bad"
mkdir -p "$album/深/空"
printf '#!/bin/sh\necho hi\n' >"$album/run.sh"
chmod 755 "$album/run.sh"
printf 'deep' >"$album/深/文件.txt"
ln -s run.sh "$album/link"
ln -s ../nowhere "$album/深/dangling"
mkfifo "$album/pipe"
touch -d '2020-01-02 03:04:05.123456789' "$report" "$bad" "$album/run.sh" "$album/深/文件.txt"
touch -h -d '2019-05-06 07:08:09' "$album/link" "$album/深/dangling"
touch -d '2018-01-01 00:00:00' "$album/深/空" "$album/深" "$album"

# Name, kind, mode, size, modification time and link target of every entry below $1, one a
# line. FIFOs are left out, as the copy leaves them out; a folder's size is left out, as it
# depends on the file system and on the entries it once held.
tree() {
    (cd "$1" && find . ! -type p -printf '%P|%y|%m|%s|%T@|%l\n' | awk -F'|' -v OFS='|' '$2 == "d" { $4 = "-" } 1' |
        LC_ALL=C sort)
}
same_tree() { diff <(tree "$1") <(tree "$2"); }
entries() { ls -A "$1" | wc -l; }

check "pcmanfm window appears" start_pcmanfm "$files"

basket_x=800 basket_y=100
target_x=$((basket_x + 27)) target_y=$((basket_y + 27))

# drop_from_pcmanfm LABEL ENV...: starts the basket with the environment given, on a TEXT target
# that keeps link and text ("TU"), drags everything pcmanfm shows onto it and checks the copies.
drop_from_pcmanfm() {
    local label=$1; shift
    local target="$work/target-$label"
    mkdir -p "$target"
    basket_settings "$work/settings-$label.ini" "$basket_x" "$basket_y" "t|$target|0|TU"
    start_basket "$work/settings-$label.ini" "$@"

    pcmanfm_drag_all $target_x $target_y
    check "$label: the folder arrives" wait_for "$target/相册/深/文件.txt"
    sleep 1  # the folder's own mode and time are set last
    check "$label: the Chinese-named file keeps its name" cmp -s "$report" "$target/报告 é.txt"
    check "$label: the file named in no encoding keeps its bytes" cmp -s "$bad" "$target/$(printf 'bad\377name.txt')"
    check "$label: 0600 stays 0600" test "$(stat -c %a "$target/报告 é.txt")" = 600
    check "$label: the file keeps its time" test "$(stat -c %Y "$report")" = "$(stat -c %Y "$target/报告 é.txt")"
    check "$label: the folder tree, modes, times and links match" same_tree "$album" "$target/相册"
    check "$label: no FIFO in the copy" test ! -e "$target/相册/pipe"
    check "$label: the file manager's text is no text drop" test "$(entries "$target")" -eq 3
    stop_basket
    cp "$work/basket.log" "$work/basket-$label.log"
    check "$label: the basket reported no failure" test ! -s "$work/basket-$label.log"
}

drop_from_pcmanfm gbk LOCPATH="$work/locale" LANG=zh_CN.GBK LC_ALL=zh_CN.GBK
drop_from_pcmanfm utf8 LANG=C.UTF-8 LC_ALL=C.UTF-8

if [ $failures -ne 0 ]; then
    for t in "$work"/target-*; do echo "--- $t"; ls -laR "$t"; done
    echo "--- source"; tree "$album"
    for l in "$work"/basket-*.log; do echo "--- $l"; cat "$l"; done
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
