#!/usr/bin/env bash
# Draws the program's icon: an open book over a code block, with ImageMagick.
# Writes icon.png (256x256), icon-32.png, icon.ico (one 32x32 image in 256 colours) and the
# further sizes the Linux desktop's icon theme takes (icon-48.png, icon-64.png, icon-128.png).
set -euo pipefail
cd "$(dirname "$0")"

convert -size 256x256 xc:none \
  -fill '#1d4e89' -draw 'roundrectangle 8,8 247,247 40,40' \
  -fill '#f4f1e8' -stroke '#0f2d52' -strokewidth 6 \
  -draw 'path "M 128,70 C 100,52 60,52 36,62 L 36,190 C 60,180 100,180 128,198 Z"' \
  -draw 'path "M 128,70 C 156,52 196,52 220,62 L 220,190 C 196,180 156,180 128,198 Z"' \
  -stroke '#9aa7b8' -strokewidth 5 \
  -draw 'line 56,92 108,92' -draw 'line 56,116 108,116' -draw 'line 56,140 108,140' \
  -stroke none -fill '#f2b705' -draw 'roundrectangle 140,96 206,164 10,10' \
  -fill '#1d4e89' -draw 'rectangle 152,110 162,150' -draw 'rectangle 172,110 182,150' \
  -draw 'rectangle 192,110 196,150' \
  icon.png
convert icon.png -resize 32x32 icon-32.png
# Desktop environments pick the theme size nearest their need; 48x48 is the size every theme has.
# 8 bits a channel and no text chunks: the same picture gives the same file on each run.
for size in 48 64 128; do
  convert icon.png -resize ${size}x${size} -depth 8 -strip icon-${size}.png
done
# A 256-colour palette image, as the classic icon format holds it.
convert icon-32.png -background '#c0c0c0' -alpha remove -colors 256 -type Palette \
  -define bmp:format=bmp3 icon.ico
