#!/usr/bin/env bash
# Synthesises the sample production's soundtrack (40 s at 120 bpm) with ffmpeg:
# a decaying kick on every beat, an off-beat hat and a bass line stepping each bar.
set -euo pipefail
out=${1:-$(dirname "$0")/../music/soundtrack.ogg}
kick='0.6*sin(2*PI*(45+80*exp(-mod(t,0.5)*30))*mod(t,0.5))*exp(-mod(t,0.5)*8)'
hat='0.08*(random(0)*2-1)*exp(-mod(t+0.25,0.5)*40)'
note='55*pow(2,(floor(mod(t/2,4))*5)/12)'
bass="0.25*sin(2*PI*${note}*t)*(0.6+0.4*sin(2*PI*2*t))"
pad='0.06*sin(2*PI*220*t+3*sin(2*PI*0.25*t))'
expr="${kick}+${hat}+${bass}+${pad}|${kick}+${hat}+${bass}-${pad}"
expr=${expr//,/\\,} # commas separate filters: escape them inside the expression
ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc=${expr}:s=44100:d=40" \
    -c:a libvorbis -q:a 2 "$out"
echo "$out"
