#!/usr/bin/env python3
"""Writes the sample production's sync track files from the readable key list tracks.txt.

One little-endian file per track in the script's "rocket"."tracksPath" folder, named by the
32-bit FNV-1a hash of the track name ("%08X.trk"): the key count, then for each key in ascending
row order its row (uint32), value (float32) and interpolation (one byte).
Usage: make_tracks.py [keys file] (run from anywhere; paths are relative to demo/).
"""
import json
import math
import pathlib
import struct
import sys

DEMO = pathlib.Path(__file__).resolve().parent.parent
INTERPOLATIONS = {"step": 0, "linear": 1, "smooth": 2, "ramp": 3}


def track_file_name(name):
    # Bytes widen as signed chars, as the player hashes them.
    h = 0x811C9DC5
    for byte in name.encode("utf-8"):
        h ^= (byte - 256 if byte >= 128 else byte) & 0xFFFFFFFF
        h = (h * 0x01000193) & 0xFFFFFFFF
    return "%08X.trk" % h


def parse_keys(path, rows_per_second):
    tracks = {}
    current = None
    for number, line in enumerate(path.read_text().splitlines(), 1):
        text = line.strip()
        if not text or text.startswith(";"):
            continue
        words = text.split()
        where = "%s:%d" % (path, number)
        if words[0] == "track":
            if len(words) != 2:
                sys.exit(where + ": expected 'track NAME'")
            current = tracks.setdefault(words[1], {})
            continue
        if current is None:
            sys.exit(where + ": key before the first 'track' line")
        if len(words) not in (2, 3):
            sys.exit(where + ": expected 'SECONDS VALUE [INTERPOLATION]'")
        seconds, value = float(words[0]), float(words[1])
        if not (math.isfinite(seconds) and seconds >= 0 and math.isfinite(value)):
            sys.exit(where + ": time must be finite and not negative, value finite")
        interpolation = words[2] if len(words) == 3 else "step"
        if interpolation not in INTERPOLATIONS:
            sys.exit(where + ": unknown interpolation '%s'" % interpolation)
        row = round(seconds * rows_per_second)
        current[row] = (value, INTERPOLATIONS[interpolation])
    return tracks


def encode(keys):
    data = struct.pack("<I", len(keys))
    for row in sorted(keys):
        value, interpolation = keys[row]
        data += struct.pack("<IfB", row, value, interpolation)
    return data


def main():
    keys_path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEMO / "tools" / "tracks.txt"
    script = json.loads((DEMO / "script.json").read_text())
    rocket = script["rocket"]
    rows_per_second = rocket["bpm"] / 60.0 * rocket["rpb"]
    folder = DEMO / rocket["tracksPath"]
    folder.mkdir(exist_ok=True)
    for name, keys in parse_keys(keys_path, rows_per_second).items():
        out = folder / track_file_name(name)
        out.write_bytes(encode(keys))
        print("%s  %s (%d keys)" % (out.name, name, len(keys)))


if __name__ == "__main__":
    main()
