#!/usr/bin/env bash
# Renders the application icon (resources/app-icon/brisklet.svg) into the PNG sizes the hicolor
# icon theme lists, next to it. Run after changing the drawing and commit the PNGs with it.
# Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/app-icon"
for size in 16 22 24 32 48 64 128 256 512; do
    rsvg-convert --width "$size" --height "$size" brisklet.svg --output "brisklet-$size.png"
done
