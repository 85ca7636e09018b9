#!/usr/bin/env bash
# Draws the PNG sizes of the application icon from the shapes of dropbasket.svg (run once; the
# PNGs are committed). Needs ImageMagick, whose own drawing stands in for an SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
shapes=(
  -fill none -stroke '#5c3510' -strokewidth 10 -draw "path 'M 30 56 C 30 10, 98 10, 98 56'"
  -stroke '#c88a4a' -strokewidth 4 -draw "path 'M 30 56 C 30 10, 98 10, 98 56'"
  -fill white -stroke '#404040' -strokewidth 2 -draw "path 'M 48 20 L 80 14 L 86 50 L 54 56 Z'"
  -fill none -stroke '#8080c0' -draw "path 'M 54 26 L 78 22 M 56 34 L 80 30 M 57 42 L 81 38'"
  -fill '#a0642a' -stroke '#5c3510' -strokewidth 3 -draw "path 'M 14 62 L 114 62 L 100 118 L 28 118 Z'"
  -fill none -draw "path 'M 19 78 L 109 78 M 23 94 L 105 94 M 27 108 L 101 108'"
  -draw "path 'M 42 62 L 46 118 M 64 62 L 64 118 M 86 62 L 82 118'"
  -fill '#c88a4a' -draw 'roundrectangle 8,54 120,66 4,4'
)
convert -size 128x128 xc:none "${shapes[@]}" PNG32:dropbasket-128.png
for size in 48 64; do
  convert dropbasket-128.png -filter Lanczos -resize ${size}x${size} PNG32:dropbasket-$size.png
done
