"""A tile sliding: a short soft 'shff' (also looped while shuffling)."""
from synth import *


def render():
    x = bandpass(noise(0.09, 120), 1400, 1.0)
    x = envelope(x, [(0, 0), (0.02, 1), (0.06, 0.6), (0.09, 0)])
    buf = list(x)
    add(buf, tone(520, 0.05, WOOD, decay=60), 0.06, 0.25)
    return finish(buf, fade_in=0.004, fade_out=0.01)
