#!/bin/sh
# Regenerates stub.ico (a closed box with a zipper, 32x32 and 16x16, 16 colours) with ImageMagick.
# Kept at 4 bits per pixel on purpose: the icon is part of every self-extractor.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 32x32 xc:none +antialias \
    -fill '#c08040' -stroke '#603010' -draw 'rectangle 3,7 28,28' \
    -fill '#e0a060' -draw 'rectangle 3,3 28,9' -stroke none \
    -fill '#303030' -draw 'rectangle 15,10 16,27' \
    -fill '#c0c0c0' -draw 'rectangle 14,11 17,13' -draw 'rectangle 14,17 17,19' \
    -draw 'rectangle 14,23 17,25' -fill '#808080' -draw 'rectangle 13,26 18,28' "$tmp/32.png"
convert -size 16x16 xc:none +antialias \
    -fill '#c08040' -stroke '#603010' -draw 'rectangle 1,4 14,14' \
    -fill '#e0a060' -draw 'rectangle 1,1 14,4' -stroke none \
    -fill '#303030' -draw 'rectangle 7,5 8,13' \
    -fill '#c0c0c0' -draw 'point 7,6' -draw 'point 8,9' -draw 'point 7,12' "$tmp/16.png"
convert "$tmp/32.png" "$tmp/16.png" -colors 16 -type Palette stub.ico
