#!/usr/bin/env bash
# Cost of the video export: the sample production rendered at 1280x720 with export off and with
# export on into an encoder that only counts and discards its input (bench/null_encoder.cpp),
# in alternating rounds.
# Both runs are production mode, autostart, no vsync, the same duration, on a fixed-step clock
# of "videoExport"."targetFPS": the export run has its own, and a preloaded shim
# (bench/frame_clock.cpp) advances GLFW's clock, which the run without export keeps time with,
# by one step per swapped frame. The same shim counts the frames and times them from the first
# swap to the end of the process, so start-up is left out and the export's close is counted.
# Everything that export adds is counted: the render target that the frame loop draws into and
# then onto the window in export mode, the read-back, the soundtrack decoded for each frame's
# sound and the writes. The run without export has no music (with it the music, not GLFW, would
# be the clock).
# The last line is "export_ratio R" with R = export fps / render fps.
# Usage: bench/export.sh [rounds (5)] [seconds of the production per run (4)]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
seconds=${2:-4}
width=1280
height=720

"$root/tools/build.sh" demoplayer bench_frame_clock bench_null_encoder >/dev/null
player="$root/build/demoplayer"
shim="$root/build/bench/libbench_frame_clock.so"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

demo="$root/demo"
fps=$(jq '.videoExport.targetFPS' "$demo/script.json")
music=$(jq -r '.music' "$demo/script.json")
rate=$(cd "$demo" && ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate \
    -of csv=p=0 "$music")
jq --argjson d "$seconds" --argjson w "$width" --argjson h "$height" \
    '.prodMode = true | .duration = $d
     | .window += {width: $w, height: $h, autostart: true, vsync: false, windowed: true}' \
    "$demo/script.json" >"$work/base.json"
jq '.videoExport.doExport = false | .music = "music/absent.ogg"' "$work/base.json" >"$work/off.json"
jq --arg sink "$root/build/bench/bench_null_encoder" --arg out "$work/bytes" \
    '.videoExport += {doExport: true, execPath: $sink, params: "", outFile: $out}' \
    "$work/base.json" >"$work/on.json"

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# run MODE: one player run; sets frames and secs.
run() {
    rm -f "$work/report" "$work/bytes"
    if ! (cd "$demo" && LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 ${width}x${height}x24" \
        env FRAME_CLOCK_FPS="$fps" FRAME_CLOCK_REPORT="$work/report" LD_PRELOAD="$shim" \
        "$player" "$work/$1.json" >"$work/$1.log" 2>&1); then
        cat "$work/$1.log" >&2
        exit 1
    fi
    read -r frames secs <"$work/report"
}

# Each export run must have streamed every frame it showed, each with its sound share.
check_stream() {
    local sound=$(((rate + fps - 1) / fps * 4))
    [ -f "$work/bytes" ] || { echo "the encoder got nothing" >&2; exit 1; }
    local got expected=$((348 + frames * (16 + width * height * 3 + sound)))
    got=$(<"$work/bytes")
    if [ "$got" != "$expected" ]; then
        echo "export stream of $got bytes, expected $expected for $frames frames" >&2
        exit 1
    fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm-up: file cache, shader cache, libraries.
run off
run on
check_stream
off_list=""
on_list=""
for ((i = 1; i <= rounds; i++)); do
    # Alternate which goes first, so a drift in the machine's load hits both alike.
    if ((i % 2)); then order="off on"; else order="on off"; fi
    for mode in $order; do
        run "$mode"
        if [ "$mode" = on ]; then
            check_stream
            on_frames=$frames
            on_fps=$(calc "$frames / $secs")
        else
            off_frames=$frames
            off_fps=$(calc "$frames / $secs")
        fi
    done
    if [ "$on_frames" != "$off_frames" ]; then
        echo "round $i: export on showed $on_frames frames, off $off_frames" >&2
        exit 1
    fi
    printf 'round %d: %d frames, render %.1f fps, export %.1f fps\n' "$i" "$frames" \
        "$off_fps" "$on_fps"
    off_list+="$off_fps"$'\n'
    on_list+="$on_fps"$'\n'
done
# Medians: a round that another process slowed down does not drag the figures.
render_fps=$(printf '%s' "$off_list" | median)
export_fps=$(printf '%s' "$on_list" | median)
printf 'render_fps %.1f\n' "$render_fps"
printf 'export_fps %.1f\n' "$export_fps"
printf 'export_ratio %.3f\n' "$(calc "$export_fps / $render_fps")"
