"""A low, steady whoosh of the flame, as a seamless loop."""
import math
from synth import *

LENGTH = 4.0


def render():
    size = n(LENGTH)
    # render a little more than the loop and fold the extra onto the start
    # with a crossfade, so the two ends are the same sound
    extra = n(0.3)
    x = lowpass(lowpass(noise(LENGTH + 0.3, 70), 500), 700)
    for i in range(len(x)):
        t = i / RATE
        x[i] *= 0.8 + 0.2 * math.sin(2 * math.pi * t / LENGTH * 4)
    out = x[:size]
    for i in range(extra):
        a = i / extra
        out[i] = out[i] * a + x[size + i] * (1 - a)
    return loop_finish(out, CLIMAX_DB, CLIMAX_CEILING)
