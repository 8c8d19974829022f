#!/usr/bin/env bash
# Sets up the machine, builds in Release, and plays the sample production in demo/.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
cd "$root/demo"
exec "$root/build/demoplayer" script.json
