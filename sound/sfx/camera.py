"""Camera shutter: two soft clicks and a tiny wind-on whirr."""
from synth import *


def render():
    buf = []
    for i, at in enumerate((0.0, 0.09)):
        click = expdecay(bandpass(noise(0.05, 10 + i), 2500 + 900 * i, 1.5), 90)
        add(buf, click, at)
    whirr = envelope(bandpass(noise(0.22, 12), 1200, 4), [(0, 0), (0.05, 0.25), (0.22, 0)])
    add(buf, whirr, 0.15)
    return finish(buf)
