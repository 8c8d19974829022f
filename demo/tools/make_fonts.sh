#!/usr/bin/env bash
# Makes the two distance-field fonts of the sample production from DejaVu (fonts-dejavu-core)
# with make_font_atlas (built with the project into build/demo/tools/).
# Distance range 32 texels (spread 16 each side): the text shader's pixel range.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../build/demo/tools/make_font_atlas}
fonts=/usr/share/fonts/truetype/dejavu
out=$here/../fonts
mkdir -p "$out"
"$tool" "$fonts/DejaVuSans.ttf" 40 16 "$out/sans.png" "$out/sans.json"
"$tool" "$fonts/DejaVuSansMono-Bold.ttf" 32 16 "$out/pixel.png" "$out/pixel.json"
ls -l "$out"
