"""A woody knock: a kernel tapped off the cob (one of three pitches)."""
from synth import *

PITCH = {1: 780, 2: 920, 3: 680}


def render():
    buf = []
    add(buf, tone(PITCH[1], 0.12, WOOD, decay=40))
    add(buf, expdecay(bandpass(noise(0.02, 100 + 1), 2500, 1.5), 200), 0.0, 0.3)
    return finish(buf, fade_in=0.002, fade_out=0.02)
