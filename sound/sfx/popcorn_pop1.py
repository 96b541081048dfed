"""A bright popping kernel (one of three different pops)."""
from synth import *

SETS = {1: (2600, 900, 380), 2: (3400, 1200, 520), 3: (2000, 700, 300)}


def render():
    centre, start, end = SETS[1]
    crack = expdecay(bandpass(noise(0.06, 40 + 1), centre, 1.4), 70)
    blip = tone(start, 0.07, ((1, 1.0), (2.3, 0.3)), decay=45, sweep=end)
    buf = []
    add(buf, crack)
    add(buf, blip, 0.003, 0.8)
    return finish(buf, fade_in=0.002, fade_out=0.01, target_db=CLIMAX_DB, ceiling=CLIMAX_CEILING)
