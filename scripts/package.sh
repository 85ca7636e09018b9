#!/usr/bin/env bash
# Builds the Debian package (Release) and prints its path: build-package/dropbasket_<version>_<arch>.deb.
# Install it with: sudo apt install ./build-package/dropbasket_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --package
build=${BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/dropbasket_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/dropbasket_*.deb
