#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GL tests under Xvfb with llvmpipe).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
cd "$root/build"
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s '-screen 0 1280x720x24' ctest --output-on-failure -j"$(nproc)"
