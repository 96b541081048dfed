"""Puzzle solved: a bright rising arpeggio with a sparkle on top."""
from synth import *


def render():
    buf = chime([72, 76, 79, 84, 88], 0.09, dur=1.4, timbre=MUSIC_BOX, decay=3.5)
    for i, m in enumerate((96, 100, 103)):
        add(buf, tone(midi(m), 0.5, BELL, decay=8), 0.5 + 0.06 * i, 0.35)
    return finish(buf, fade_out=0.1)
