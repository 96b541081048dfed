"""Camera shutter: two soft clicks and a tiny wind-on whirr. The clicks ring a little, so
that the shutter is heard as loud as the other effects without sharp peaks."""
from synth import *


def render():
    buf = []
    for i, at in enumerate((0.0, 0.09)):
        click = expdecay(bandpass(noise(0.07, 10 + i), 2200 + 700 * i, 1.5), 40)
        add(buf, lowpass(click, 6000), at)
    whirr = envelope(bandpass(noise(0.22, 12), 1200, 4), [(0, 0), (0.05, 0.6), (0.22, 0)])
    add(buf, whirr, 0.15)
    return finish(buf)
