#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GL tests under Xvfb with llvmpipe).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
# The threading code again under ThreadSanitizer, in a build of its own.
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" -j"$(nproc)"
ctest --test-dir "$root/build-tsan" --output-on-failure
cd "$root/build"
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s '-screen 0 1280x720x24' ctest --output-on-failure -j"$(nproc)"
