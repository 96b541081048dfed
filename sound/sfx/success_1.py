"""Rising chime for reaching the eating step: C E G C, ringing out."""
from synth import *


def render():
    buf = chime([72, 76, 79, 84], 0.11, dur=1.3, decay=3.5)
    add(buf, tone(midi(88), 1.0, BELL, decay=4), 0.44, 0.5)
    return finish(buf, fade_out=0.08)
