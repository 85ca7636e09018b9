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
deb="$out/dropbasket_${version}-1_$(dpkg --print-architecture).deb"
check "the package is named after the name, version and architecture" test -f "$deb"
[ -f "$deb" ] || { ls "$out"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | LC_ALL=C sort)
check "the package holds exactly the installed files" \
    diff <(expected_files) <(echo "$files")

field() { dpkg-deb -f "$deb" "$1"; }
check "Package: dropbasket" test "$(field Package)" = dropbasket
check "Version: $version-1" test "$(field Version)" = "$version-1"
check "Section: utils" test "$(field Section)" = utils
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 'libqt6widgets6' 'libqt6gui6' 'libqt6core6' 'libcurl4' 'libboost-regex1'; do
    check "Depends names $library" grep -q "$library" <<<"$depends"
done
check "Depends gives versions" grep -q '(>= ' <<<"$depends"
check "Depends names Qt's translations" grep -q 'qt6-translations-l10n' <<<"$depends"

dpkg-deb -x "$deb" "$out/root"
check "the packaged program is stripped" bash -c "file '$out/root/usr/bin/dropbasket' | grep -q ', stripped'"
check "the packaged program still reads its version block" \
    prints "dropbasket $version" "$out/root/usr/bin/dropbasket" --version

listing=$(dpkg-deb -c "$deb")
check "every file belongs to root" test -z "$(awk '$2 != "root/root"' <<<"$listing")"
bad_modes=$(awk '{ want = $1 ~ /^d/ ? "drwxr-xr-x" : ($NF ~ /\/(bin|libexec)\// ? "-rwxr-xr-x" : "-rw-r--r--")
                   if ($1 != want) print $1, $NF }' <<<"$listing")
check "programs and folders are 755, other files 644" test -z "$bad_modes"
[ -z "$bad_modes" ] || echo "$bad_modes"

lintian_log="$out/lintian.log"
lintian --tag-display-limit 0 "$deb" >"$lintian_log" 2>&1 || true
cat "$lintian_log"
check "lintian finds no errors" bash -c "! grep -q '^E: ' '$lintian_log'"
# Every warning left is explained in the README.
for tag in $(sed -n 's/^W: [^ ]*: \([^ ]*\).*/\1/p' "$lintian_log" | sort -u); do
    check "the README explains lintian's $tag" grep -q "$tag" "$source_dir/README.md"
done

[ "$failures" -eq 0 ]
