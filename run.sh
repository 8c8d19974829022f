#!/usr/bin/env bash
# Sets up the machine, builds the player in Release, and plays the sample production in demo/.
# Without a display it renders the production to a video file under Xvfb instead, shows the
# encoder's progress, and checks that the file holds the frames.
set -euo pipefail
# A reader of the output that has gone (`./run.sh | tail`, ended by Ctrl+C) costs the lines that
# follow, not the run: the player, the encoder and the report go on.
trap '' PIPE
say() { printf '%s\n' "$*" 2>/dev/null || true; }
say_error() { printf '%s\n' "$*" >&2 2>/dev/null || true; }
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

# The X server and the player run in sessions of their own, so that no signal of the terminal
# reaches them: Ctrl+C, SIGTERM and SIGHUP, to the job or to this script alone, come to this
# script, which hands each one to the player once, and ends the server itself once the player is
# done. Bash runs a trap only after a foreground command ends, so the player runs in the
# background and is waited for.
tmp=""
xvfb=""
player=""
quit=""
stopped=""
last_hup=0
# Whether this script runs in a terminal: once that has gone, its hangup is one request.
had_tty=""
{ : </dev/tty; } 2>/dev/null && had_tty=yes
hangup_at=""
# SIGTERM lets the server remove its socket and lock file.
stop_xvfb() {
    [ -n "$xvfb" ] || return 0
    kill -TERM "$xvfb" 2>/dev/null || true
    local tries=0
    while kill -0 "$xvfb" 2>/dev/null && [ "$tries" -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
}
finish() {
    trap '' INT TERM HUP
    if [ -n "$player" ]; then
        # A request every two seconds (the player takes a sender's repeat within a second for
        # the same one): the second gives the export up, a third ends the player at once; each
        # way the player removes its encoder and FIFO.
        local tries=0
        while kill -0 "$player" 2>/dev/null && [ "$tries" -lt 30 ]; do
            kill -TERM "$player" 2>/dev/null || true
            sleep 2
            tries=$((tries + 1))
        done
        kill -KILL "$player" 2>/dev/null || true
        wait "$player" 2>/dev/null || true
    fi
    stop_xvfb
    [ -z "$tmp" ] || rm -rf "$tmp"
    [ -z "$quit" ] || say_error "run.sh: stopped at your request (SIG$quit) before the player started."
}
# A quit signal: handed to the player while it runs, once a request; before it starts, kept for
# quit_if_asked. A closed terminal is one request: once the terminal has gone, no SIGHUP after the
# first one handed on (the kernel's may come seconds after the shell's), nor a SIGTERM within a
# second of it (a shell that hangs up sends a stopped job both); while it is there, no SIGHUP
# within 5 s of the last one handed on.
on_signal() {
    local name=$1
    if [ -z "$player" ]; then
        [ -n "$quit" ] || quit=$name
        return 0
    fi
    kill -0 "$player" 2>/dev/null || return 0
    local now=${EPOCHREALTIME/[.,]/}
    if [ "$name" != INT ] && [ -n "$had_tty" ] && ! { : </dev/tty; } 2>/dev/null; then
        if [ -n "$hangup_at" ]; then
            [ "$name" != HUP ] || return 0
            [ $((now - hangup_at)) -ge 1000000 ] || return 0
        fi
        hangup_at=$now
    elif [ "$name" = HUP ]; then
        [ $((EPOCHSECONDS - last_hup)) -ge 5 ] || return 0
        last_hup=$EPOCHSECONDS
    fi
    stopped=yes
    kill -"$name" "$player" 2>/dev/null || true
}
quit_if_asked() {
    [ -z "$quit" ] || exit $((128 + $(kill -l "$quit")))
}
trap finish EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP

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
say "no display: rendering the sample production to $out"
say "($expected frames; this takes a few minutes, the encoder's progress line follows)"

# Only clients holding the cookie may connect, and only through the local socket. The entry
# matches any display (family ffff, no address, no number), since the server picks its number
# as it starts and writes it to -displayfd once it takes connections.
tmp=$(mktemp -d -t run.sh.XXXXXXXX)
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
(umask 077 && : > "$tmp/Xauthority" && : > "$tmp/display")
echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $cookie" |
    xauth -q -f "$tmp/Xauthority" nmerge -
setsid Xvfb -displayfd 3 -nolisten tcp -auth "$tmp/Xauthority" -screen 0 1280x720x24 \
    3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 </dev/null &
xvfb=$!
display=""
xvfb_bound=60
ready_by=$((SECONDS + xvfb_bound))
while [ "$SECONDS" -lt "$ready_by" ]; do
    display=$(head -n 1 "$tmp/display")
    [[ "$display" =~ ^[0-9]+$ ]] && break
    display=""
    quit_if_asked
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$display" ]; then
    cat "$tmp/xvfb.log" >&2
    if kill -0 "$xvfb" 2>/dev/null; then
        say_error "export FAILED: the X server (Xvfb) did not come up within $xvfb_bound s."
    else
        say_error "export FAILED: the X server (Xvfb) exited before it took connections (see the messages above)."
    fi
    exit 1
fi

quit_if_asked
start=$SECONDS
DISPLAY=":$display" XAUTHORITY="$tmp/Xauthority" setsid "$root/build/demoplayer" "$script" &
player=$!
# A signal that came as the player was being started is its first request.
if [ -n "$quit" ]; then
    on_signal "$quit"
    quit=""
fi
# A trapped signal ends the wait early; the player's own end ends the loop.
while kill -0 "$player" 2>/dev/null; do
    wait "$player" 2>/dev/null || true
done
# The video is as the player left it: the few seconds of checking it are not given up, so that
# the report says what the file holds whatever request comes now.
trap '' INT TERM HUP
status=0
wait "$player" || status=$?
player=""
elapsed=$((SECONDS - start))
stop_xvfb
say ""
frames=0
if [ -s "$out" ]; then
    frames=$(ffprobe -v error -select_streams v:0 -count_packets \
        -show_entries stream=nb_read_packets -of csv=p=0 "$out" 2>/dev/null || true)
    [[ "$frames" =~ ^[0-9]+$ ]] || frames=0
fi
if [ "$status" -ne 0 ]; then
    say_error "export FAILED: the player exited with code $status (see the messages above)."
    exit 1
fi
if [ "$frames" -eq 0 ]; then
    if [ -n "$stopped" ]; then
        say_error "export FAILED: stopped at your request before $out held a video frame."
    else
        say_error "export FAILED: $out holds no video frames (see the messages above)."
    fi
    exit 1
fi
if [ "$frames" -lt "$expected" ]; then
    if [ -n "$stopped" ]; then
        say "video written to $out: $frames of $expected frames (stopped at your request) in ${elapsed} s"
        exit 0
    fi
    say_error "export FAILED: $out holds only $frames of $expected frames (see the messages above)."
    exit 1
fi
say "video written to $out: $frames frames in ${elapsed} s"
