#!/usr/bin/env bash
# Decoding speed of the AV1 decoder worker against Debian's dav1d command-line decoder on the
# same 1280x720 clip, in alternating rounds. Both use the library defaults (all cores, frame
# threading). The last line is "av1_ratio R" with R = worker fps / command-line fps.
# Usage: bench/av1.sh [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}

"$root/tools/build.sh" bench_av1 >/dev/null
bench="$root/build/bench/bench_av1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip="$work/clip.ivf"
frames=300
# 5 s of 60 fps test pattern with motion, a key frame every second.
if ! ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=60 \
    -frames:v "$frames" -c:v libsvtav1 -preset 12 -g 60 -pix_fmt yuv420p -f ivf "$clip" \
    </dev/null >"$work/ffmpeg.log" 2>&1; then
    cat "$work/ffmpeg.log" >&2
    exit 1
fi

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
worker_time=0
cli_time=0
# One untimed run of each warms the file cache and the libraries.
"$bench" "$clip" >/dev/null
dav1d -q -i "$clip" -o /dev/null --muxer null
for ((i = 1; i <= rounds; i++)); do
    t0=$(now)
    out=$("$bench" "$clip")
    t1=$(now)
    dav1d -q -i "$clip" -o /dev/null --muxer null
    t2=$(now)
    decoded=${out%% *}
    if [ "$decoded" != "$frames" ]; then
        echo "worker decoded $decoded frames of $frames" >&2
        exit 1
    fi
    w=$(calc "$t1 - $t0")
    c=$(calc "$t2 - $t1")
    printf 'round %d: worker %.1f fps, dav1d %.1f fps\n' "$i" \
        "$(calc "$frames / $w")" "$(calc "$frames / $c")"
    worker_time=$(calc "$worker_time + $w")
    cli_time=$(calc "$cli_time + $c")
done
worker_fps=$(calc "$frames * $rounds / $worker_time")
cli_fps=$(calc "$frames * $rounds / $cli_time")
printf 'worker_fps %.1f\n' "$worker_fps"
printf 'dav1d_fps %.1f\n' "$cli_fps"
printf 'av1_ratio %.3f\n' "$(calc "$worker_fps / $cli_fps")"
