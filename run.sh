#!/usr/bin/env bash
# Sets up the machine, builds in Release, and plays the sample production in demo/.
# Without a display it renders the production to a video file under Xvfb instead.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
cd "$root/demo"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/build/demoplayer" script.json
fi
out="$root/build/sample-production.mp4"
script="$root/build/script-export.json"
# The same production, exported in production mode through ffmpeg.
jq --arg out "$out" '.prodMode = true | .window.autostart = true | .window.vsync = false
    | .videoExport.doExport = true | .videoExport.targetFPS = 30 | .videoExport.execPath = "ffmpeg"
    | .videoExport.outFile = $out
    | .videoExport.params = "-loglevel error -c:v libx264 -pix_fmt yuv420p -preset veryfast -c:a aac"' \
    script.json > "$script"
echo "no display: rendering the sample production to $out"
xvfb-run -a -s '-screen 0 1280x720x24' "$root/build/demoplayer" "$script"
echo
echo "video written to $out"
