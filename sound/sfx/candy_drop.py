"""A candy set on the dish: a soft round 'plonk'."""
from synth import *


def render():
    buf = []
    add(buf, tone(700, 0.2, ((1, 1.0), (2.7, 0.15)), decay=22, sweep=420))
    add(buf, expdecay(bandpass(noise(0.015, 140), 1800, 1.5), 250), 0.0, 0.25)
    return finish(buf, fade_out=0.03)
