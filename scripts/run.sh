#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts the basket.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: start the basket from a desktop session (DISPLAY or WAYLAND_DISPLAY unset)" >&2
  exit 1
fi
bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release
exec build-release/app/dropbasket "$@"
