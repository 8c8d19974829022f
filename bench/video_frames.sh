#!/usr/bin/env bash
# Frame times of the video part in real-time playback, across loops of its clip and entries into
# it after another part: the sample production at 1280x720 under Xvfb, no export, no music (so
# the show keeps time with GLFW), with its "main#part" track replaced by
#   video 0-1 s, starfield 1-5.5 s, video 5.5-8 s, starfield 8-10.5 s, video 10.5-13 s,
#   starfield 13-16 s, video 16-19 s
# while "video#pos" loops the clip every 6 s as the sample has it: three entries (at 5.5, 10.5
# and 16 s, each a seek away from where the earlier visit left the clip) and three loops (at 6,
# 12 and 18 s). A preloaded shim (bench/frame_clock.cpp) logs each swapped frame: its start on
# the show's clock and the time of its swap. A frame's time runs from the swap before it to its
# own.
# Per run it prints the video part's median frame, its worst one, each entry and loop frame, the
# starfield's median frame and the frame before each entry (the starfield's last, which ends at
# the entering frame's clock reading: the interval between the two frames' times is its, not the
# entering frame's). The last line is
# "video_worst_over_median R" with R the median over the runs of worst / median.
# Usage: bench/video_frames.sh [runs (3)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
width=1280
height=720
duration=19

"$root/tools/build.sh" demoplayer bench_frame_clock >/dev/null
player="$root/build/demoplayer"
shim="$root/build/bench/libbench_frame_clock.so"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
demo="$root/demo"

mkdir "$work/tracks"
cp "$demo/tracks/"*.trk "$work/tracks/"
cat >"$work/keys.txt" <<'KEYS'
track main#part
    0    2
    1    0
    5.5  2
    8    0
    10.5 2
    13   0
    16   2
KEYS
# The track file names and format are the sample's own generator's.
python3 - "$demo/tools" "$work/keys.txt" "$work/tracks" <<'PY'
import pathlib, sys
sys.path.insert(0, sys.argv[1])
import make_tracks
for name, keys in make_tracks.parse_keys(pathlib.Path(sys.argv[2]), 16.0).items():
    (pathlib.Path(sys.argv[3]) / make_tracks.track_file_name(name)).write_bytes(
        make_tracks.encode(keys))
PY
jq --argjson d "$duration" --argjson w "$width" --argjson h "$height" --arg t "$work/tracks" \
    '.prodMode = true | .duration = $d | .music = "music/absent.ogg"
     | .rocket.tracksPath = $t | .rocket.remote = false | .videoExport.doExport = false
     | .window += {width: $w, height: $h, autostart: true, vsync: false, windowed: true}' \
    "$demo/script.json" >"$work/script.json"

ratios=""
for ((i = 1; i <= runs; i++)); do
    if ! (cd "$demo" && xvfb-run -a -s "-screen 0 ${width}x${height}x24" \
        env LIBGL_ALWAYS_SOFTWARE=1 FRAME_CLOCK_LOG="$work/frames.txt" LD_PRELOAD="$shim" \
        "$player" "$work/script.json" >"$work/player.log" 2>&1); then
        cat "$work/player.log" >&2
        exit 1
    fi
    echo "run $i:"
    ratio=$(python3 - "$work/frames.txt" <<'PY'
import statistics, sys

video = [(0, 1), (5.5, 8), (10.5, 13), (16, 19)]
entries = [5.5, 10.5, 16]
loops = [6, 12, 18]

frames = []  # (start on the show's clock, frame time)
last_swap = None
for line in open(sys.argv[1]):
    swap, start = map(float, line.split())
    if last_swap is not None and start >= 0:
        frames.append((start, swap - last_swap))
    last_swap = swap

def is_video(t):
    return any(a <= t < b for a, b in video)

times = [d for t, d in frames if is_video(t)]
median = statistics.median(times)
worst_start, worst = max(((t, d) for t, d in frames if is_video(t)), key=lambda f: f[1])
print("  video part: %d frames, median %.3f s, worst %.3f s (at %.2f s)"
      % (len(times), median, worst, worst_start), file=sys.stderr)
others = [d for t, d in frames if not is_video(t)]
if others:
    print("  starfield: %d frames, median %.3f s" % (len(others), statistics.median(others)),
          file=sys.stderr)

def first_at_or_after(moment):
    for i, (t, d) in enumerate(frames):
        if t >= moment:
            return i
    return None

for e in entries:
    i = first_at_or_after(e)
    if i is None or i == 0:
        continue
    t, d = frames[i]
    pt, pd = frames[i - 1]
    print("  entry at %4.1f s: entering frame %.3f s (at %.2f s), the starfield's last %.3f s"
          % (e, d, t, pd), file=sys.stderr)
for l in loops:
    i = first_at_or_after(l)
    if i is None:
        continue
    t, d = frames[i]
    print("  loop at %4.1f s: frame %.3f s (at %.2f s)" % (l, d, t), file=sys.stderr)
print("%.3f" % (worst / median))
PY
    )
    echo "  worst / median: $ratio"
    ratios+="$ratio"$'\n'
done
median=$(printf '%s' "$ratios" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
printf 'video_worst_over_median %.3f\n' "$median"
