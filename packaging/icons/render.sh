#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

# Renders the application icon's PNG sizes from the SVG sources next to this script.
# Run it after editing an SVG and commit the PNGs: the build itself renders nothing.
# Needs rsvg-convert (Debian package librsvg2-bin); optipng, when present, shrinks the files.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    src=vok8150-config.svg
    # The smallest size has its own pixel-grid drawing.
    [ "$size" -eq 16 ] && src=vok8150-config-16.svg
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$src" -o "${size}x${size}/vok8150-config.png"
    if command -v optipng >/dev/null; then
        optipng -quiet -o5 -strip all "${size}x${size}/vok8150-config.png"
    fi
done

# The Windows icon: the same PNGs in one .ico (PNG-compressed entries, read by Windows Vista and
# later), for the exe's resources and the installer.
ico_sizes=(16 32 48 64 128 256)
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
{
  le16 0; le16 1; le16 ${#ico_sizes[@]}
  offset=$((6 + 16 * ${#ico_sizes[@]}))
  for size in "${ico_sizes[@]}"; do
    bytes=$(stat -c %s "${size}x${size}/vok8150-config.png")
    side=$((size == 256 ? 0 : size))
    printf "\\x$(printf %02x $side)\\x$(printf %02x $side)\\x00\\x00"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${ico_sizes[@]}"; do cat "${size}x${size}/vok8150-config.png"; done
} >vok8150-config.ico
