#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Only what is missing is installed; quiet when everything is there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev libxcb1-dev
  libboost-regex-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils x11-xserver-utils xauth imagemagick fonts-wqy-zenhei
  python3 python3-gi gir1.2-gtk-3.0 pcmanfm locales nautilus dbus-daemon
  desktop-file-utils appstream xclip dpkg-dev file dosfstools fusefat
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n lintian
  xarchiver engrampa file-roller ark zip unzip bzip2
  at-spi2-core gir1.2-atspi-2.0
  # test kit: file system images the copy tests mount (Btrfs and XFS reflinks; exFAT and NTFS through FUSE)
  btrfs-progs xfsprogs exfat-fuse exfatprogs ntfs-3g
)

# Window managers the end-to-end tests run the basket under (marco needs MATE's settings schemas).
window_manager_packages=(
  openbox xfwm4 fluxbox icewm marco mate-settings-daemon-common metacity kwin-x11 mutter i3-wm awesome
)

missing=()
for p in "${packages[@]}" "${window_manager_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >/dev/null
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
