"""The dish is eaten: a happy 'yay' of rising voices over a sparkle of bells."""
import math
import random
from synth import *


def voice(f0, dur, seed):
    """A sung vowel: a buzz rich in partials shaped by two formants, gliding up."""
    rnd = random.Random(seed)
    out = []
    ph = 0.0
    total = n(dur)
    for i in range(total):
        u = i / total
        fr = f0 * (1 + 0.25 * min(1.0, u * 3)) * (1 + 0.01 * math.sin(2 * math.pi * 5.5 * i / RATE))
        ph += 2 * math.pi * fr / RATE
        out.append(sum(math.sin(ph * k) / k for k in range(1, 12)) + rnd.uniform(-0.05, 0.05))
    a = bandpass(out, 800, 2.0)
    b = bandpass(out, 1300, 2.5)
    return [x + 0.7 * y for x, y in zip(a, b)]


def render():
    buf = silence(1.1)
    for k, (f0, at) in enumerate(((330, 0.0), (392, 0.03), (494, 0.05), (262, 0.02))):
        v = envelope(voice(f0, 0.7, 300 + k), [(0, 0), (0.06, 1.0), (0.45, 0.8), (0.7, 0)])
        add(buf, v, at, 0.5)
    add(buf, chime([79, 84, 88, 91], 0.07, dur=0.9, timbre=BELL, decay=5), 0.15, 0.35)
    return finish(buf, fade_out=0.1)
