"""Munch: three crunchy bites of filtered noise."""
from synth import *


def render():
    buf = []
    for i, (at, c) in enumerate(((0.0, 1800), (0.1, 1400), (0.19, 1600))):
        grain = bandpass(noise(0.09, 30 + i), c, 1.2)
        grain = envelope(grain, [(0, 0), (0.008, 1), (0.03, 0.5), (0.09, 0)])
        add(buf, grain, at, 1.0 - 0.2 * i)
    add(buf, tone(140, 0.25, decay=18), 0.0, 0.25)
    return finish(buf)
