"""The glass lid set down: a soft thud and a short ring."""
from synth import *


def render():
    buf = []
    add(buf, tone(110, 0.2, decay=25), 0.0, 0.8)
    ring = tone(980, 0.6, ((1, 1.0), (2.43, 0.5), (3.9, 0.25)), decay=9)
    add(buf, ring, 0.005, 0.5)
    return finish(buf, fade_out=0.06)
