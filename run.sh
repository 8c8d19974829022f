#!/usr/bin/env bash
# Sets up the machine, builds the player in Release, and plays the sample production in demo/.
# Without a display it renders the production to a video file under Xvfb instead, shows the
# encoder's progress, and checks that the file holds the frames.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install-deps.sh"
# Only what playing needs; ./test.sh builds the tests and benchmarks.
"$root/tools/build.sh" demoplayer
cd "$root/demo"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/build/demoplayer" script.json
fi
out="$root/build/sample-production.mp4"
script="$root/build/script-export.json"
fps=30
# The same production, exported in production mode through ffmpeg; -stats keeps the encoder's
# progress line while -loglevel error hides the rest of its chatter.
jq --arg out "$out" --argjson fps "$fps" '.prodMode = true | .window.autostart = true
    | .window.vsync = false
    | .videoExport.doExport = true | .videoExport.targetFPS = $fps | .videoExport.execPath = "ffmpeg"
    | .videoExport.outFile = $out
    | .videoExport.params = "-loglevel error -stats -c:v libx264 -pix_fmt yuv420p -preset veryfast -c:a aac"' \
    script.json > "$script"
expected=$(jq --argjson fps "$fps" '.duration * $fps | floor' "$script")
# A file left by an earlier run must not pass for this one's.
rm -f "$out"
echo "no display: rendering the sample production to $out"
echo "($expected frames; this takes a few minutes, the encoder's progress line follows)"
start=$SECONDS
status=0
xvfb-run -a -s '-screen 0 1280x720x24' "$root/build/demoplayer" "$script" || status=$?
elapsed=$((SECONDS - start))
echo
frames=0
if [ -s "$out" ]; then
    frames=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=nb_read_packets -of csv=p=0 "$out" 2>/dev/null || true)
    [[ "$frames" =~ ^[0-9]+$ ]] || frames=0
fi
if [ "$status" -ne 0 ]; then
    echo "export FAILED: the player exited with code $status (see the messages above)." >&2
    exit 1
fi
if [ "$frames" -eq 0 ]; then
    echo "export FAILED: $out holds no video frames (see the messages above)." >&2
    exit 1
fi
if [ "$frames" -lt "$expected" ]; then
    echo "export FAILED: $out holds only $frames of $expected frames (see the messages above)." >&2
    exit 1
fi
echo "video written to $out: $frames frames in ${elapsed} s"
