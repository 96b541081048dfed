"""Soft round 'bloop' for every button."""
from synth import *


def render():
    x = tone(520, 0.12, ((1, 1.0), (2, 0.2)), decay=30, sweep=860)
    return finish(x, fade_out=0.015)
