"""A sticker pressed on: a dry soft pat and a tiny peel of paper."""
from synth import *


def render():
    buf = silence(0.22)
    pat = expdecay(lowpass(noise(0.08, 220), 1500), 60)
    add(buf, pat, 0.0, 1.0)
    add(buf, tone(160, 0.09, ((1, 1.0), (1.5, 0.2)), decay=35), 0.0, 0.6)
    rub = envelope(bandpass(noise(0.1, 221), 3200, 1.2), [(0, 0), (0.03, 0.2), (0.1, 0)])
    add(buf, rub, 0.07, 1.0)
    return finish(buf, fade_out=0.03)
