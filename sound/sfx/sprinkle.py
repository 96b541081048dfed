"""Sprinkles shaken on: a tinkle of tiny pings."""
import random
from synth import *


def render():
    rnd = random.Random(130)
    buf = silence(0.45)
    for _ in range(14):
        p = tone(rnd.uniform(3000, 5200), 0.08, ((1, 1.0),), decay=55)
        add(buf, p, rnd.uniform(0, 0.32), rnd.uniform(0.3, 0.9))
    shake = envelope(highpass(noise(0.35, 131), 4000), [(0, 0), (0.05, 0.25), (0.35, 0)])
    add(buf, shake)
    return finish(buf, fade_out=0.05)
