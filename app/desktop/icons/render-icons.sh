#!/usr/bin/env bash
# Renders the PNG sizes of the icon from icons/lumivane.svg (needs rsvg-convert, package
# librsvg2-bin). The PNGs are checked in, so that the build needs no SVG renderer; run this
# after a change of the SVG and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" lumivane.svg -o "lumivane-$size.png"
done
