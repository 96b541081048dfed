"""Oil meeting the pot: a soft sizzle with little crackles."""
import random
from synth import *


def render():
    rnd = random.Random(80)
    hiss = highpass(noise(1.2, 81), 3000)
    hiss = envelope(hiss, [(0, 0), (0.08, 0.6), (0.6, 0.4), (1.2, 0)])
    buf = list(hiss)
    for _ in range(40):
        c = expdecay(bandpass(noise(0.01, rnd.randint(0, 9999)), rnd.uniform(3000, 6000), 3), 300)
        add(buf, c, rnd.uniform(0.02, 1.0), rnd.uniform(0.5, 1.2))
    return finish(buf, fade_out=0.1)
