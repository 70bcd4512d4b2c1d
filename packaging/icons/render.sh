#!/usr/bin/env bash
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
