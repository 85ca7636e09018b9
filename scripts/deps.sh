#!/usr/bin/env bash
# Installs the Debian packages that building and running the basket need; with --package also
# what making its Debian package needs, with --test the test kit (the programs the tests drag
# from, Xvfb, GoogleTest, the sanitizer runtimes, lintian). Only what is missing is installed;
# quiet when everything is there.
set -euo pipefail

# Building and running.
packages=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev libgl-dev libxcb1-dev
  libboost-regex-dev libcurl4-openssl-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  xdg-utils fonts-wqy-zenhei
  # the drop history's SQLite library
  libsqlite3-dev
)

# The Debian package: cpack's dependency search.
package_packages=(dpkg-dev file)

# The test kit: scripts/test.sh asks for it.
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils xauth imagemagick
  python3 python3-gi gir1.2-gtk-3.0 pcmanfm locales nautilus dbus-daemon
  desktop-file-utils appstream xclip dosfstools fusefat lintian adwaita-qt6
  xarchiver engrampa file-roller ark zip unzip bzip2
  # the sqlite3 command reads and damages histories, and is the history bench's anchor
  sqlite3
  at-spi2-core gir1.2-atspi-2.0
  # file system images the copy tests mount (Btrfs and XFS reflinks; exFAT and NTFS through FUSE)
  btrfs-progs xfsprogs exfat-fuse exfatprogs ntfs-3g
  # saved files dragged into upload pages, with the browsers in a loopback-only network namespace
  chromium firefox-esr iproute2
)

# Window managers the end-to-end tests run the basket under, part of the test kit (marco needs
# MATE's settings schemas).
window_manager_packages=(
  openbox xfwm4 fluxbox icewm marco mate-settings-daemon-common metacity kwin-x11 mutter i3-wm awesome
)

case "${1:-}" in
  "") ;;
  --package) packages+=("${package_packages[@]}") ;;
  --test) packages+=("${package_packages[@]}" "${test_packages[@]}" "${window_manager_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [--package | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
