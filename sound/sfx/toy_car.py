"""Toy car: a little 'vroom' that speeds away, and a toot."""
import math
from synth import *


def render():
    out = []
    ph = 0.0
    dur = 1.1
    total = n(dur)
    for i in range(total):
        u = i / total
        fr = 70 + 130 * u ** 0.6
        ph += 2 * math.pi * fr / RATE
        s = sum(math.sin(ph * k) / k for k in range(1, 7))
        env = min(1.0, u * 8) * (1 - u) ** 0.8
        out.append(s * env)
    out = lowpass(out, 900)
    buf = list(out)
    add(buf, tone(660, 0.12, ((1, 1.0), (2, 0.3)), decay=6), 0.05, 0.35)
    add(buf, tone(660, 0.12, ((1, 1.0), (2, 0.3)), decay=6), 0.2, 0.35)
    return finish(buf, fade_out=0.05)
