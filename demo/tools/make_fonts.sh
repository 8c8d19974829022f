#!/usr/bin/env bash
# Makes the two distance-field fonts of the sample production from DejaVu (fonts-dejavu-core)
# with make_font_atlas (built with the project into build/demo/tools/).
# "sans": distance range 32 texels (spread 16 each side), the text shader's pixel range.
# "pixel" (captions and greetings cards): a bold sans face at 16 texels an em with a range of
# 10 texels. The shader sizes its edge blur by its fixed range of 32, so a narrower field keeps
# the greetings' smoothness of 2 to a couple of pixels and their outline to an eighth of an em,
# instead of a blur and an outline that fill every card into a white block.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tool=${1:-$here/../../build/demo/tools/make_font_atlas}
fonts=/usr/share/fonts/truetype/dejavu
out=$here/../fonts
mkdir -p "$out"
"$tool" "$fonts/DejaVuSans.ttf" 40 16 "$out/sans.png" "$out/sans.json"
"$tool" "$fonts/DejaVuSans-Bold.ttf" 16 5 "$out/pixel.png" "$out/pixel.json"
ls -l "$out"
