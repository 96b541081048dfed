"""Sauce poured on: a soft wet squelch that glides down, with a little drip."""
from synth import *


def render():
    buf = silence(0.4)
    # the squelch: filtered noise whose centre slides down, like a squeezed bottle
    body = noise(0.22, 210)
    steps = 6
    size = len(body) // steps
    for k in range(steps):
        part = bandpass(body[k * size:(k + 1) * size], 900 - k * 110, 2.5)
        add(buf, part, k * size / RATE, 0.9)
    buf = envelope(buf, [(0, 0), (0.03, 1.0), (0.16, 0.7), (0.24, 0.0), (0.4, 0.0)])
    add(buf, tone(220, 0.18, ((1, 1.0), (2, 0.25)), decay=18, sweep=130), 0.0, 0.5)
    # the drip
    add(buf, tone(900, 0.07, ((1, 1.0),), decay=40, sweep=1400), 0.27, 0.35)
    return finish(buf, fade_out=0.04)
