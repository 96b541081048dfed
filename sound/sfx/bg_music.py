"""Background music: a calm, happy loop for music box and marimba.

Twelve bars of 4/4 at 96 beats a minute (30 s): a simple melody on the music
box over I-vi-IV-V in C on the marimba, with a soft bass. The loop is
rendered into a buffer of exactly twelve bars and every note that rings past
the end is folded back onto the start, so it repeats without a seam.
"""
from synth import *

BPM = 96
BEAT = 60.0 / BPM
BARS = 12

# chord roots and the chord's notes (midi), one chord a bar
C, AM, F, G = (48, [60, 64, 67]), (45, [57, 60, 64]), (41, [57, 60, 65]), (43, [55, 59, 62])
PROGRESSION = [C, AM, F, G, C, AM, F, G, F, G, C, G]

# melody: (beat from the start of the bar, midi, length in beats) per bar
MELODY = [
    [(0, 76, 1), (1, 79, 1), (2, 81, 1), (3, 79, 1)],
    [(0, 76, 2), (2, 72, 1), (3, 74, 1)],
    [(0, 77, 1), (1, 76, 1), (2, 74, 1), (3, 72, 1)],
    [(0, 74, 3), (3, 71, 1)],
    [(0, 72, 1), (1, 76, 1), (2, 79, 1), (3, 84, 1)],
    [(0, 81, 2), (2, 79, 1), (3, 76, 1)],
    [(0, 77, 1), (1, 81, 1), (2, 79, 1), (3, 77, 1)],
    [(0, 76, 2), (2, 74, 2)],
    [(0, 72, 1), (1, 74, 1), (2, 77, 1), (3, 81, 1)],
    [(0, 79, 1.5), (1.5, 77, 0.5), (2, 76, 1), (3, 74, 1)],
    [(0, 72, 1), (1, 76, 1), (2, 79, 2)],
    [(0, 74, 1), (1, 71, 1), (2, 74, 1), (3, 79, 1)],
]


def render():
    size = n(BARS * 4 * BEAT)
    buf = [0.0] * size
    cache = {}

    def note(m, dur, timbre, decay):
        key = (m, dur, timbre, decay)
        if key not in cache:
            cache[key] = tone(midi(m), dur, timbre, decay=decay, attack=0.004)
        return cache[key]

    for bar, ((root, chord), melody) in enumerate(zip(PROGRESSION, MELODY)):
        t0 = bar * 4 * BEAT
        # soft bass on beats 1 and 3
        for b in (0, 2):
            add_wrapped(buf, note(root, 1.6, ((1, 1.0), (2, 0.2)), 2.5), t0 + b * BEAT, 0.45)
        # marimba arpeggio in eighths: 1 3 5 3, twice
        order = [0, 1, 2, 1, 0, 1, 2, 1]
        for k, i in enumerate(order):
            add_wrapped(buf, note(chord[i], 0.9, MARIMBA, 6.0), t0 + k * BEAT / 2, 0.22)
        for beat, m, length in melody:
            add_wrapped(buf, note(m, max(1.2, length * BEAT * 1.6), MUSIC_BOX, 2.2), t0 + beat * BEAT, 0.42)
    return normalise(buf, 10 ** (-4 / 20))  # the music is not an effect: it sits under them
