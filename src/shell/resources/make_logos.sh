#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Draws the two logos of the About window (80 x 73 pixels each) with ImageMagick.
# Run by hand when a logo changes; the build only embeds the committed .jpg files.
set -euo pipefail
cd "$(dirname "$0")"
font=DejaVu-Sans-Bold

# The product: the instrument's front panel with its red display and three relay lamps.
convert -size 80x73 xc:'#1d2b4a' \
  -fill '#3a4d78' -stroke '#9fb3d9' -strokewidth 2 -draw 'roundrectangle 5,4 74,68 6,6' \
  -fill '#140404' -stroke '#5c1010' -strokewidth 1 -draw 'rectangle 11,11 68,34' \
  -stroke none -fill '#ff3b2f' -font "$font" -pointsize 19 -draw "text 14,31 '8150'" \
  -fill '#55e05a' -draw 'circle 20,44 23,44' \
  -fill '#f3c623' -draw 'circle 40,44 43,44' \
  -fill '#55e05a' -draw 'circle 60,44 63,44' \
  -fill '#e8eefc' -pointsize 12 -draw "text 24,63 'ВОК'" \
  -quality 92 product_logo.jpg

# The maker: a ring with a measuring sine wave across it on a white ground.
convert -size 80x73 xc:white \
  -fill none -stroke '#0d5c8c' -strokewidth 5 -draw 'circle 40,34 40,8' \
  -stroke '#e0641b' -strokewidth 3 \
  -draw 'path "M 12,34 C 22,10 30,10 40,34 S 58,58 68,34"' \
  -stroke none -fill '#0d5c8c' -font "$font" -pointsize 9 -draw "text 17,71 'ПРИБОР'" \
  -quality 92 maker_logo.jpg
