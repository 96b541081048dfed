"""Kernels poured into the pot: a shower of tiny ticks."""
import random
from synth import *


def render():
    rnd = random.Random(90)
    buf = silence(1.0)
    for i in range(90):
        t = 0.9 * (rnd.random() ** 1.4)
        tick = tone(rnd.uniform(1800, 3200), 0.02, WOOD, decay=220)
        add(buf, tick, t, rnd.uniform(0.3, 1.0))
    return finish(buf, fade_out=0.05)
