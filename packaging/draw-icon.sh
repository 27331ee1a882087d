#!/usr/bin/env bash
# Draws the program's desktop icon, with ImageMagick, in the sizes desktops look
# for. It is the window logo (resources/draw-images.sh) drawn large once and
# scaled down, so the menu and the window show the same picture. Run it again
# after a change and commit the PNGs it writes into icons/.
set -euo pipefail
cd "$(dirname "$0")/icons"
png=(-depth 8 -strip -define png:exclude-chunks=date,time)

# A modem transducer sending rings of sound through blue water. Each ring goes
# along its arc and back, so that no chord is stroked across it.
convert -size 256x256 xc:none \
  -fill '#1d4f91' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill none -stroke '#8fd3ff' -strokewidth 14 -draw 'stroke-linecap round' \
  -draw "path 'M 122,86 A 60,60 0 0,1 122,170 A 60,60 0 0,0 122,86'" \
  -draw "path 'M 151,57 A 100,100 0 0,1 151,199 A 100,100 0 0,0 151,57'" \
  -draw "path 'M 179,29 A 140,140 0 0,1 179,227 A 140,140 0 0,0 179,29'" \
  -stroke none -fill '#ffd23f' -draw 'circle 80,128 108,128' \
  -fill '#1d4f91' -draw 'circle 80,128 90,128' \
  "${png[@]}" master.png

for size in 16 22 24 32 48 64 128 256; do
  convert master.png -filter Lanczos -resize "${size}x${size}" "${png[@]}" "oxadesk-${size}.png"
done
rm master.png
