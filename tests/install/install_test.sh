#!/usr/bin/env bash
# Installs the build into a DESTDIR with prefix /usr and checks the tree: exactly the expected
# files, a desktop entry and metainfo file the validators accept, icons of the sizes their
# folders say, a manual page without warnings, and a program that runs from there.
set -euo pipefail
build=$1 source_dir=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
source "$source_dir/tests/install/lib.sh"

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null

listed=$(cd "$dest" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
check "the installed files are the expected ones" \
    diff <(expected_files) <(echo "$listed")

for entry in dropbasket dropbasket-open-url; do
    check "desktop-file-validate accepts the desktop entry $entry" \
        desktop-file-validate "$dest/usr/share/applications/$entry.desktop"
done
# The desktop's default for .url files is the link opener, once the tree's desktop database is
# built (as the package's trigger builds it), with no user or system choice in the way.
empty=$(mktemp -d)
update-desktop-database "$dest/usr/share/applications"
default=$(env -i PATH="$PATH" HOME="$empty" XDG_CONFIG_HOME="$empty" XDG_CONFIG_DIRS="$empty" XDG_DATA_HOME="$empty" \
    XDG_DATA_DIRS="$dest/usr/share" xdg-mime query default application/x-mswinurl)
rm -rf "$empty" "$dest/usr/share/applications/mimeinfo.cache"
check "xdg-mime names the link opener for .url files" test "$default" = dropbasket-open-url.desktop
check "the link opener runs open-url" grep -qx 'Exec=dropbasket open-url %f' "$dest/usr/share/applications/dropbasket-open-url.desktop"
check "appstreamcli accepts the metainfo file" \
    appstreamcli validate --no-net --pedantic "$dest/usr/share/metainfo/org.example.dropbasket.metainfo.xml"
version=$(sed -n 's/^project(dropbasket VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
check "the metainfo release is the project version" \
    grep -q "<release version=\"$version\"" "$dest/usr/share/metainfo/org.example.dropbasket.metainfo.xml"

for size in 48 64 128; do
    check "the ${size}x$size icon is $size × $size" \
        bash -c "file '$dest/usr/share/icons/hicolor/${size}x$size/apps/dropbasket.png' | grep -q ', $size x $size,'"
done

for page in man1/dropbasket.1.gz zh_CN/man1/dropbasket.1.gz; do
    man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$dest/usr/share/man/$page" 2>&1 >/dev/null || echo "man failed")
    check "the manual page $page formats without warnings" test -z "$man_warnings"
    [ -z "$man_warnings" ] || echo "$man_warnings"
    check "the manual page $page names the project version" \
        bash -c "zcat '$dest/usr/share/man/$page' | grep -q '\"dropbasket $version\"'"
done
check "the Chinese manual page is in Chinese" \
    bash -c "zcat '$dest/usr/share/man/zh_CN/man1/dropbasket.1.gz' | grep -q '^.SH 描述'"
check "the changelog names the package version" \
    bash -c "zcat '$dest/usr/share/doc/dropbasket/changelog.Debian.gz' | head -1 | grep -q '(${version}-1)'"
check "the copyright file is machine-readable" \
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$dest/usr/share/doc/dropbasket/copyright"
for file in usr/share/applications/dropbasket.desktop usr/share/metainfo/org.example.dropbasket.metainfo.xml; do
    check "$file is in English and Chinese" \
        bash -c "grep -q 'Drop Basket' '$dest/$file' && grep -Eq '(\\[zh_CN\\]|xml:lang=\"zh-CN\")' '$dest/$file'"
done

check "the installed program runs and tells its version" \
    prints "dropbasket $version" "$dest/usr/bin/dropbasket" --version
mkdir "$dest/drops"
check "the installed program saves a drop from the command line" \
    prints "$dest/drops/hi.txt" "$dest/usr/bin/dropbasket" drop --to "$dest/drops" --text hi

# The libraries a command line maps, as the loader names them (LD_DEBUG=files), in every
# process it starts.
loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u; }
maps_display() { local libraries; libraries=$(loaded "$@"); grep -Eq 'libQt6(Gui|Widgets)' <<<"$libraries"; }
maps_no_display() { ! maps_display "$@"; }
program="$dest/usr/bin/dropbasket"
check "--version maps no display library" maps_no_display "$program" --version
check "drop --text maps no display library" maps_no_display "$program" drop --to "$dest/drops" --text hi
maps_no_qt() { ! grep -q 'libQt6' <<<"$(loaded "$@")"; }
check "drop --text maps no Qt library at all" maps_no_qt "$program" drop --to "$dest/drops" --text hi
check "... which a drop of a link does map" env bash -c "$(declare -f loaded maps_no_qt); ! maps_no_qt '$program' drop --to '$dest/drops' --url http://h.example/"
check "check-update maps no display library" maps_no_display "$program" check-update --update-url http://127.0.0.1:9/
# recent reads a drop recorded beside its settings file, plain and as JSON.
"$program" drop --settings "$dest/drops/s.ini" --to "$dest/drops" --text listed >/dev/null
check "recent --json lists the drop" \
    bash -c "'$program' recent --settings '$dest/drops/s.ini' --json | grep -Fq '\"paths\":[\"$dest/drops/listed.txt\"]'"
check "recent maps no Qt library at all" maps_no_qt "$program" recent --settings "$dest/drops/s.ini"
check "... nor does recent --json" maps_no_qt "$program" recent --settings "$dest/drops/s.ini" --json

# paste of a text under a private X server, each process's libraries in a file of its own
# (LD_DEBUG_OUTPUT adds the pid): the paster saves without the display libraries; its reader
# child, the control that the check sees them where they are mapped, has them.
mkdir "$dest/pasted" "$dest/ld"
paste_text() {
    printf 'pasted words' | xclip -selection clipboard -t UTF8_STRING -i 2>/dev/null  # it ends with the server
    LD_DEBUG=files LD_DEBUG_OUTPUT="$dest/ld/paste" "$program" paste --to "$dest/pasted" >"$dest/paste.out" &
    local paster=$!
    wait "$paster" && echo "$paster" >"$dest/paster"
}
export dest program
bash "$source_dir/tests/e2e/with-xvfb.sh" bash -c "$(declare -f paste_text); paste_text" || true
check "paste of a text saves it" test "$(cat "$dest/paste.out" 2>/dev/null)" = "$dest/pasted/pasted words.txt"
paster=$(cat "$dest/paster" 2>/dev/null || echo none)
maps_display_in() { sed -n 's/.*file=\([^ ]*\).*/\1/p' "$@" | grep -Eq 'libQt6(Gui|Widgets)'; }
check "the paster maps no display library" bash -c "$(declare -f maps_display_in); [ -f '$dest/ld/paste.$paster' ] && ! maps_display_in '$dest/ld/paste.$paster'"
readers=$(find "$dest/ld" -name 'paste.*' ! -name "paste.$paster")
check "its reader child maps the display libraries" bash -c "$(declare -f maps_display_in); [ -n '$readers' ] && maps_display_in $readers"
rm -rf "$dest/ld"

[ "$failures" -eq 0 ]
