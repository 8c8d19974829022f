#!/usr/bin/env bash
# Builds make_textures.cpp and writes the shared textures into demo/textures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../textures}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tmp/make_textures" "$here/make_textures.cpp" -lstb
mkdir -p "$out"
"$tmp/make_textures" "$out"
