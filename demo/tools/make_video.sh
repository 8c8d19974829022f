#!/usr/bin/env bash
# Encodes the sample production's video: 6 s of ffmpeg's testsrc2 pattern (moving colour bars and
# a running frame counter) at 320x180, 30 fps, AV1 in an IVF file with a key frame (and so a
# sequence header the player can seek to) every 15 frames.
set -euo pipefail
out=${1:-$(dirname "$0")/../video/testsrc2.ivf}
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=30 \
    -frames:v 180 -pix_fmt yuv420p \
    -c:v libaom-av1 -cpu-used 8 -crf 40 -b:v 0 -g 15 -keyint_min 15 -row-mt 1 \
    -f ivf "$out" </dev/null
echo "$out"
