"""Quick rising chime when the cob is bare: G B D G."""
from synth import *


def render():
    buf = chime([79, 83, 86, 91], 0.08, dur=0.9, timbre=MUSIC_BOX, decay=5)
    return finish(buf, fade_out=0.06)
