"""Kitchen timer: ding-ding, the popcorn is ready."""
from synth import *


def render():
    buf = []
    for at in (0.0, 0.22):
        add(buf, tone(midi(91), 0.9, BELL, decay=5), at)
    add(buf, tone(midi(96), 0.9, BELL, decay=5), 0.44, 0.7)
    return finish(buf, fade_out=0.08)
