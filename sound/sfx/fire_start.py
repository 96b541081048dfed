"""The burner catching: a click, then a soft rising whoosh."""
from synth import *


def render():
    buf = []
    add(buf, expdecay(bandpass(noise(0.03, 60), 3000, 2), 120), 0.0, 0.6)
    whoosh = lowpass(noise(0.9, 61), 900)
    whoosh = envelope(whoosh, [(0, 0), (0.25, 1.0), (0.5, 0.7), (0.9, 0)])
    add(buf, whoosh, 0.03)
    return finish(buf, fade_out=0.06)
