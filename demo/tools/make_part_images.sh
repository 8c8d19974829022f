#!/usr/bin/env bash
# Builds make_part_images.cpp and writes the part images into demo/textures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../textures}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tmp/make_part_images" "$here/make_part_images.cpp" -lstb
mkdir -p "$out"
"$tmp/make_part_images" "$out"
