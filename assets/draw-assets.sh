#!/usr/bin/env bash
# Draws the pictures in this folder (run once; the PNGs are committed). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"

face='#d4d0c8'
# The basket's primitives on a 48 × 48 grid, drawn at 1×, 2× and 3× (basket.png, basket@2x.png,
# basket@3x.png) so that it stays sharp on screens scaled up to 3.
basket=(
  "fill '#a0642a' stroke '#5c3510' stroke-width 1 polygon 6,22 42,22 37,43 11,43"
  "stroke '#5c3510' stroke-width 1 line 8,28 40,28" "stroke '#5c3510' stroke-width 1 line 9,33 39,33"
  "stroke '#5c3510' stroke-width 1 line 10,38 38,38"
  "stroke '#5c3510' stroke-width 1 line 16,22 17,43" "stroke '#5c3510' stroke-width 1 line 24,22 24,43"
  "stroke '#5c3510' stroke-width 1 line 32,22 31,43"
  "fill '#c88a4a' stroke '#5c3510' stroke-width 1 rectangle 4,19 44,23"
  "fill none stroke '#5c3510' stroke-width 3 arc 10,3 38,37 180,360"
  "fill none stroke '#c88a4a' stroke-width 1 arc 10,3 38,37 180,360"
)
# The basket that has just received something: a sheet in it and an arrow coming down.
sheet=(
  "fill white stroke '#404040' stroke-width 1 polygon 15,10 31,7 34,24 18,27"
  "stroke '#8080c0' stroke-width 1 line 18,13 30,11" "stroke '#8080c0' stroke-width 1 line 19,17 31,15"
  "stroke '#8080c0' stroke-width 1 line 20,21 32,19"
)
arrow=("fill '#20a020' stroke '#106010' stroke-width 1 polygon 38,2 44,2 44,9 47,9 41,16 35,9 38,9")

# draw SIZE BACKGROUND SCALE OUTPUT PRIMITIVE...: the primitives on a SIZE × SIZE grid, scaled.
draw() {
  local size=$1 background=$2 n=$3 out=$4 args=() p
  shift 4
  for p in "$@"; do args+=(-draw "scale $n,$n $p"); done
  convert -size $((size * n))x$((size * n)) "xc:$background" "${args[@]}" "$out"
}
at() { [ "$1" -eq 1 ] && echo "" || echo "@${1}x"; }
for n in 1 2 3; do
  draw 48 "$face" "$n" "PNG24:basket$(at "$n").png" "${basket[@]}"
  draw 48 "$face" "$n" "PNG24:basket-drop$(at "$n").png" "${sheet[@]}" "${basket[@]}" "${arrow[@]}"
done

# The application icon.
convert basket.png -filter point -resize 64x64 PNG24:dropbasket.png

# The list icons of the Options dialog, a text document and a web page, at 1×, 2× and 3×.
document=(
  "fill white stroke '#606060' stroke-width 1 polygon 3,1 10,1 13,4 13,14 3,14"
  "stroke '#606060' stroke-width 1 line 10,1 10,4" "stroke '#606060' stroke-width 1 line 10,4 13,4"
  "stroke '#4060a0' stroke-width 1 line 5,7 11,7" "stroke '#4060a0' stroke-width 1 line 5,9 11,9"
  "stroke '#4060a0' stroke-width 1 line 5,11 9,11"
)
page=(
  "fill white stroke '#606060' stroke-width 1 polygon 2,1 9,1 12,4 12,14 2,14"
  "fill '#3080e0' stroke '#1050a0' stroke-width 1 circle 10,10 10,15"
  "stroke '#80d080' stroke-width 1 line 7,9 13,9" "stroke '#80d080' stroke-width 1 line 10,6 10,14"
)
for n in 1 2 3; do
  draw 16 none "$n" "text-document$(at "$n").png" "${document[@]}"
  draw 16 none "$n" "web-page$(at "$n").png" "${page[@]}"
done
