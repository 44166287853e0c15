#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders one file with lilv's lv2apply, a host that knows only audio and control ports, setting
the plug-in's controls with -c, and the same file with nuvel37-render at the same settings; the two
outputs must be the same samples, bit for bit.

    lv2apply_matches_renderer.py <LV2 bundle> <nuvel37-render> <scratch folder>
"""

import math
import os
import pathlib
import shutil
import struct
import subprocess
import sys

URI = "http://kestrova.audio/plugins/nuvel37"
RATE = 48000
FRAMES = RATE * 3 // 2
SETTINGS = [("lowFreq", "250"), ("highFreq", "2500"), ("shiftSemitones", "1.5"),
            ("lowFreq2", "3200"), ("shiftSemitones2", "-1"), ("outputGain", "-2")]


def write_float_wav(path, channels):
    frames = len(channels[0])
    data = b"".join(struct.pack("<%df" % len(channels), *frame) for frame in zip(*channels))
    fmt = struct.pack("<HHIIHH", 3, len(channels), RATE, RATE * 4 * len(channels), 4 * len(channels), 32)
    fact = struct.pack("<I", frames)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(data)) + data
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_wav(path):
    """Interleaved 32-bit float samples of a WAV file (plain or extensible format)."""
    raw = path.read_bytes()
    position, channels, data = 12, None, None
    while position + 8 <= len(raw):
        kind, size = raw[position:position + 4], struct.unpack("<I", raw[position + 4:position + 8])[0]
        chunk = raw[position + 8:position + 8 + size]
        if kind == b"fmt ":
            channels, bits = struct.unpack("<H", chunk[2:4])[0], struct.unpack("<H", chunk[14:16])[0]
            if bits != 32:
                sys.exit("%s: %d bits per sample, not 32-bit float" % (path, bits))
        elif kind == b"data":
            data = chunk
        position += 8 + size + (size & 1)
    if channels is None or data is None:
        sys.exit("%s: no fmt or data chunk" % path)
    return channels, struct.unpack("<%df" % (len(data) // 4), data)


def voice_like(channel):
    """A 140 Hz pulse train through two resonances, with a little noise: formants to move."""
    out, state = [], [0.0, 0.0, 0.0, 0.0]
    seed = 12345 + channel
    for n in range(FRAMES):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = (1.0 if n % (RATE // 140) == 0 else 0.0) + (seed / 0x7FFFFFFF - 0.5) * 0.02
        for k, (freq, r) in enumerate(((700.0, 0.995), (1800.0, 0.99))):
            a1, a2 = -2 * r * math.cos(2 * math.pi * freq / RATE), r * r
            y = x - a1 * state[2 * k] - a2 * state[2 * k + 1]
            state[2 * k + 1], state[2 * k] = state[2 * k], y
            x = y * 0.05
        out.append(x)
    return out


def main(bundle, renderer, scratch):
    scratch = pathlib.Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    (scratch / "home").mkdir(parents=True)
    source, through_lv2, rendered = scratch / "in.wav", scratch / "lv2apply.wav", scratch / "render.wav"
    write_float_wav(source, [voice_like(0), voice_like(1)])

    # Only the build's bundle: no installed copy may stand in for it.
    env = dict(os.environ, LV2_PATH=str(pathlib.Path(bundle).parent), HOME=str(scratch / "home"))
    controls = [arg for symbol, value in SETTINGS for arg in ("-c", symbol, value)]
    # lv2apply runs one frame per call, far from real time: it says so through the free-wheeling port.
    subprocess.run(["lv2apply", "-i", str(source), "-o", str(through_lv2), *controls, "-c", "freeWheeling", "1", URI],
                   env=env, check=True)
    subprocess.run([renderer, str(source), "-o", str(rendered), "--keep-latency", "--float", "--quiet",
                    *["--set=%s=%s" % setting for setting in SETTINGS]], env=env, check=True)

    channels, host = read_float_wav(through_lv2)
    _, ours = read_float_wav(rendered)
    if channels != 2 or len(host) != 2 * FRAMES:
        sys.exit("lv2apply wrote %d channels, %d samples" % (channels, len(host)))
    # lv2apply keeps the latency and the input's length; the renderer's raw output is longer.
    differing = sum(1 for a, b in zip(host, ours[:len(host)]) if struct.pack("<f", a) != struct.pack("<f", b))
    peak = max(abs(v) for v in host[2 * 2048:])
    print("%d samples compared, %d differ; peak after the latency %.3f" % (len(host), differing, peak))
    return 1 if differing or peak < 1e-3 else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
