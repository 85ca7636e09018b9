#!/usr/bin/env bash
# Builds the Debian package from the build folder and inspects it: its files, its control
# fields with the dependencies found from the shared libraries, and the stripped program it
# carries still reading its version block.
set -euo pipefail
build=$1 source_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
source "$source_dir/tests/install/lib.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
version=$(sed -n 's/^project(dropbasket VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb="$out/dropbasket_${version}_$(dpkg --print-architecture).deb"
check "the package is named after the name, version and architecture" test -f "$deb"
[ -f "$deb" ] || { ls "$out"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | LC_ALL=C sort)
check "the package holds exactly the installed files" \
    diff <(LC_ALL=C sort "$source_dir/tests/install/installed-files.txt") <(echo "$files")

field() { dpkg-deb -f "$deb" "$1"; }
check "Package: dropbasket" test "$(field Package)" = dropbasket
check "Version: $version" test "$(field Version)" = "$version"
check "Section: utils" test "$(field Section)" = utils
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 'libqt6widgets6' 'libqt6gui6' 'libqt6core6' 'libcurl4' 'libboost-regex1'; do
    check "Depends names $library" grep -q "$library" <<<"$depends"
done
check "Depends gives versions" grep -q '(>= ' <<<"$depends"

dpkg-deb -x "$deb" "$out/root"
check "the packaged program is stripped" bash -c "file '$out/root/usr/bin/dropbasket' | grep -q ', stripped'"
check "the packaged program still reads its version block" \
    prints "dropbasket $version" "$out/root/usr/bin/dropbasket" --version

[ "$failures" -eq 0 ]
