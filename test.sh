#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (GL tests under Xvfb with llvmpipe): the
# Release build, the threading code under ThreadSanitizer, and everything again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A sanitised tree of its own: build-tsan/ or build-asan/.
build_sanitised() {
    local tree=$1
    shift
    cmake -S "$root" -B "$root/$tree" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$root/$tree" -j"$(nproc)"
}
build_sanitised build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_TSAN=ON
# -O1 with line tables only: half the compile time of -O2 -g, and the reports keep their lines.
build_sanitised build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DDEMO_ASAN=ON

ctest --test-dir "$root/build-tsan" --output-on-failure
export LIBGL_ALWAYS_SOFTWARE=1
for tree in build build-asan; do
    echo "== tests in $tree"
    (cd "$root/$tree" && xvfb-run -a -s '-screen 0 1280x720x24' ctest --output-on-failure -j"$(nproc)")
done
