"""Gentle 'uh-uh': two low soft tones going down, never harsh."""
from synth import *


def render():
    buf = []
    add(buf, tone(330, 0.16, ((1, 1.0), (3, 0.12)), decay=9), 0.0)
    add(buf, tone(262, 0.22, ((1, 1.0), (3, 0.12)), decay=8), 0.16)
    return finish(buf, fade_out=0.04)
