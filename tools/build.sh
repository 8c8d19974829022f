#!/usr/bin/env bash
# Configures and builds the Release tree in build/: every target, or only the targets named.
#   tools/build.sh              # everything: player, tests, benchmarks
#   tools/build.sh demoplayer   # only the player
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
if [ $# -eq 0 ]; then
    cmake --build "$root/build" -j"$(nproc)"
else
    cmake --build "$root/build" -j"$(nproc)" --target "$@"
fi
