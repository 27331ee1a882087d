#!/usr/bin/env bash
# Draws every image the program shows, with ImageMagick. Run it again after a change
# and commit the PNGs it writes into images/.
set -euo pipefail
cd "$(dirname "$0")/images"
draw() { convert -size "$1" xc:none "${@:3}" "$2"; }

# Window logo: a modem transducer sending rings of sound through blue water.
draw 64x64 logo.png \
  -fill '#1d4f91' -draw 'roundrectangle 2,2 61,61 12,12' \
  -fill none -stroke '#8fd3ff' -strokewidth 3 \
  -draw 'arc 14,14 50,50 -60,60' -draw 'arc 4,4 60,60 -55,55' \
  -stroke none -fill '#ffd23f' -draw 'circle 20,32 27,32' \
  -fill '#1d4f91' -draw 'circle 20,32 22,32'

# Link status: a lit lamp for online, a dark red one for offline, grey while idle.
lamp() {
  draw 16x16 "$1" -fill "$2" -stroke "$3" -strokewidth 1 -draw 'circle 8,8 8,1.5' \
    -stroke none -fill 'rgba(255,255,255,0.55)' -draw 'ellipse 6,5.5 3,2 0,360'
}
lamp online.png '#2fb344' '#1b6b28'
lamp offline.png '#d63939' '#7a1d1d'
lamp idle.png '#a0a4a8' '#5f6368'

# Browser arrows.
draw 22x22 back.png -fill '#2b6cb0' -draw 'polygon 3,11 11,3 11,8 19,8 19,14 11,14 11,19'
draw 22x22 forward.png -fill '#2b6cb0' -draw 'polygon 19,11 11,3 11,8 3,8 3,14 11,14 11,19'

# Folder button.
draw 22x22 browse.png -fill '#e0a526' -stroke '#8a5f0a' -strokewidth 1 \
  -draw 'polygon 2,5 8,5 10,7 20,7 20,18 2,18' \
  -fill '#f6c75a' -draw 'polygon 2,18 5,10 21,10 20,18'

# Record button: a red dot in a ring, as on a tape machine.
draw 22x22 record.png -fill none -stroke '#5f6368' -strokewidth 1.5 -draw 'circle 11,11 11,2' \
  -stroke '#8a1c1c' -strokewidth 1 -fill '#e02424' -draw 'circle 11,11 11,5'

# Service icons, named after the services (lower case, blanks as dashes).
# Modem configurator: three sliders.
draw 32x32 modem-configurator.png -fill '#3a3f47' -draw 'roundrectangle 1,1 30,30 5,5' \
  -stroke '#c9d1d9' -strokewidth 2 -draw 'line 7,9 25,9' -draw 'line 7,16 25,16' -draw 'line 7,23 25,23' \
  -stroke none -fill '#ffb000' -draw 'circle 12,9 15,9' -draw 'circle 21,16 24,16' -draw 'circle 15,23 18,23'
# USBL tracking: cross hairs with a fix.
draw 32x32 usbl-tracking.png -fill '#0f3d5e' -draw 'roundrectangle 1,1 30,30 5,5' \
  -fill none -stroke '#8fd3ff' -strokewidth 1 -draw 'circle 16,16 16,4' -draw 'circle 16,16 16,10' \
  -draw 'line 16,3 16,29' -draw 'line 3,16 29,16' \
  -stroke none -fill '#ff5a36' -draw 'circle 21,11 23,11'
# Channel tracking: a signal trace.
draw 32x32 tracking.png -fill '#1f3b2c' -draw 'roundrectangle 1,1 30,30 5,5' \
  -fill none -stroke '#5ee08a' -strokewidth 2 \
  -draw 'polyline 3,20 8,20 11,8 15,25 19,12 22,18 29,18'
# Data terminal: a screen with a prompt and a line of text.
draw 32x32 data-terminal.png -fill '#2d333b' -draw 'roundrectangle 1,1 30,30 5,5' \
  -fill '#0d1117' -draw 'rectangle 4,5 27,24' \
  -fill none -stroke '#5ee08a' -strokewidth 2 -draw 'polyline 7,10 11,14 7,18' \
  -stroke '#c9d1d9' -draw 'line 14,18 23,18' \
  -stroke none -fill '#8fd3ff' -draw 'rectangle 9,26 22,28'
