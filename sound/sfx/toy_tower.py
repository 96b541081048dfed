"""A ring flying off the stacking tower: a springy 'boing'."""
import math
from synth import *


def render():
    x = tone(300, 0.35, ((1, 1.0), (2, 0.25)), decay=8, sweep=820, vib=0.03)
    return finish(x, fade_out=0.04)
