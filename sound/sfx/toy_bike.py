"""Bicycle bell: ring-ring."""
import math
from synth import *


def render():
    buf = []
    for at in (0.0, 0.16):
        b = tone(2300, 0.7, ((1, 1.0), (1.5, 0.4), (2.6, 0.2)), decay=7)
        b = [v * (0.75 + 0.25 * math.sin(2 * math.pi * 28 * i / RATE)) for i, v in enumerate(b)]
        add(buf, b, at)
    return finish(buf, fade_out=0.08)
