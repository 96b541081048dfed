"""Oil bubbling gently: a seamless loop of little rising bubbles."""
import random
from synth import *

LENGTH = 3.0


def render():
    rnd = random.Random(50)
    size = n(LENGTH)
    # the low bed: render past the end and crossfade the extra onto the start
    extra = n(0.2)
    bed = lowpass(noise(LENGTH + 0.2, 51), 500)
    buf = bed[:size]
    for i in range(extra):
        a = i / extra
        buf[i] = buf[i] * a + bed[size + i] * (1 - a)
    buf = [v * 0.6 for v in buf]
    t = 0.0
    while t < LENGTH:
        f0 = rnd.uniform(180, 420)
        b = tone(f0, 0.08, ((1, 1.0),), decay=45, sweep=f0 * rnd.uniform(1.6, 2.4))
        add_wrapped(buf, b, t, rnd.uniform(0.4, 1.0))
        t += rnd.uniform(0.06, 0.2)
    return loop_finish(buf, CLIMAX_DB, CLIMAX_CEILING)
