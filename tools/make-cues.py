#!/usr/bin/env python3
"""Makes Brisklet's three sound cues: Glass.wav, Pop.wav and Hero.wav.

    python3 tools/make-cues.py [output-folder]     (default: resources/sounds)

Plain Python 3, standard library only. The cues are synthesised from sine partials with fixed
parameters and no randomness, so running this again gives the same files byte for byte; the
test suite checks that the committed files are exactly what this script makes. To tune a cue,
change its parameters below, run the script and commit both.

Every cue is 16-bit PCM, mono, 44.1 kHz, normalised to a peak of -4 dBFS, and starts and ends
on silence (a short raised-cosine fade at both ends), so it never clicks.
"""

import math
import os
import struct
import sys
import wave

RATE = 44100
PEAK_DBFS = -4.0
FADE_IN_S = 0.004
FADE_OUT_S = 0.030


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def add_into(buffer, start_s, samples):
    """Mixes samples into buffer from start_s on, growing it when needed."""
    start = int(round(start_s * RATE))
    end = start + len(samples)
    if end > len(buffer):
        buffer.extend([0.0] * (end - len(buffer)))
    for i, value in enumerate(samples):
        buffer[start + i] += value


def chime(seconds, fundamental, partials):
    """A struck tone: inharmonic partials (ratio, level, decay per second) that ring out."""
    out = []
    attack = 0.003
    for i in range(int(round(seconds * RATE))):
        t = i / RATE
        onset = min(1.0, t / attack)
        value = 0.0
        for ratio, level, decay in partials:
            value += level * math.exp(-decay * t) * math.sin(2 * math.pi * fundamental * ratio * t)
        out.append(onset * value)
    return out


def pop(seconds, start_hz, end_hz, sweep_s, decay_s):
    """A soft pop: a sine that drops quickly in pitch under a fast exponential decay."""
    out = []
    phase = 0.0
    attack = 0.002
    for i in range(int(round(seconds * RATE))):
        t = i / RATE
        # The pitch glides exponentially from start_hz to end_hz, then holds.
        x = min(1.0, t / sweep_s)
        frequency = start_hz * (end_hz / start_hz) ** x
        phase += 2 * math.pi * frequency / RATE
        envelope = min(1.0, t / attack) * math.exp(-t / decay_s)
        out.append(envelope * (math.sin(phase) + 0.12 * math.sin(2 * phase)))
    return out


def brass(seconds, frequency, attack_s, release_s, vibrato=0.0):
    """A bright, brass-like note: harmonics falling off as 1/n^1.3, with a soft swell."""
    out = []
    phase = 0.0
    count = int(round(seconds * RATE))
    harmonics = [(n, 1.0 / n**1.3) for n in range(1, 8)]
    for i in range(count):
        t = i / RATE
        # Vibrato grows in after the attack, as a player's would.
        depth = vibrato * min(1.0, t / 0.25)
        current = frequency * (1.0 + depth * math.sin(2 * math.pi * 5.5 * t))
        phase += 2 * math.pi * current / RATE
        swell = min(1.0, t / attack_s)
        remaining = seconds - t
        release = min(1.0, remaining / release_s)
        sustain = 0.85 + 0.15 * math.exp(-t / 0.08)
        value = sum(level * math.sin(n * phase) for n, level in harmonics)
        out.append(swell * release * sustain * value)
    return out


def glass():
    # A bright bell-like strike around G6, with the partial ratios of a struck glass: short and
    # clear, it says "something arrived" without alarm.
    buffer = silence(0.0)
    add_into(buffer, 0.0, chime(0.62, 1568.0, [
        (1.0, 1.0, 7.0),
        (2.756, 0.42, 11.0),
        (5.404, 0.16, 18.0),
        (8.933, 0.05, 30.0),
    ]))
    return buffer


def pop_cue():
    # Quick and soft: about a tenth of a second, a low sine gliding down.
    return pop(0.14, 880.0, 330.0, 0.035, 0.028)


def hero():
    # A rising fanfare, C5 E5 G5 and a held C6 with a little vibrato: the day is done.
    buffer = silence(0.0)
    notes = [(0.00, 523.25, 0.17), (0.15, 659.26, 0.17), (0.30, 783.99, 0.17)]
    for start, frequency, length in notes:
        add_into(buffer, start, brass(length, frequency, 0.012, 0.05))
    add_into(buffer, 0.45, brass(0.82, 1046.50, 0.02, 0.30, vibrato=0.004))
    return buffer


def finish(samples):
    """Fades both ends, normalises to the peak level and converts to 16-bit integers."""
    n = len(samples)
    fade_in = max(1, int(FADE_IN_S * RATE))
    fade_out = max(1, int(FADE_OUT_S * RATE))
    shaped = []
    for i, value in enumerate(samples):
        gain = 1.0
        if i < fade_in:
            gain *= 0.5 - 0.5 * math.cos(math.pi * i / fade_in)
        tail = n - 1 - i
        if tail < fade_out:
            gain *= 0.5 - 0.5 * math.cos(math.pi * tail / fade_out)
        shaped.append(value * gain)
    peak = max(abs(v) for v in shaped)
    target = 10 ** (PEAK_DBFS / 20.0) * 32767
    scale = target / peak
    return [max(-32767, min(32767, int(round(v * scale)))) for v in shaped]


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    if len(sys.argv) > 2:
        sys.stderr.write("usage: make-cues.py [output-folder]\n")
        return 2
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) == 2 else os.path.join(here, "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in (("Glass", glass), ("Pop", pop_cue), ("Hero", hero)):
        write(os.path.join(folder, name + ".wav"), finish(make()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
