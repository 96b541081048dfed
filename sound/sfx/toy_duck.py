"""Rubber duck: two quick squeaks."""
import math
from synth import *


def squeak(dur):
    out = []
    ph = 0.0
    total = n(dur)
    for i in range(total):
        u = i / total
        fr = 900 + 700 * math.sin(math.pi * u)
        ph += 2 * math.pi * fr / RATE
        env = math.sin(math.pi * u) ** 0.7
        out.append(env * (math.sin(ph) + 0.3 * math.sin(2 * ph) + 0.15 * math.sin(3 * ph)))
    return out


def render():
    buf = []
    add(buf, squeak(0.14))
    add(buf, squeak(0.18), 0.2)
    return finish(buf)
