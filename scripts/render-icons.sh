#!/usr/bin/env bash
# Renders the hicolor icon sizes the desktop package installs from resources/icons/nodewright.svg.
# Run after changing the SVG and commit the PNGs (the build does not need librsvg).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "resources/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" resources/icons/nodewright.svg \
    -o "resources/icons/${size}x${size}/nodewright.png"
done
echo "render-icons: resources/icons/*/nodewright.png written"
