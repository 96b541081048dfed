"""A very small synthesiser for the game's sound effects and music.

Pure Python (standard library only) so that regeneration needs nothing but
python3, sox-free WAV writing, lame and oggenc. Every random choice goes
through a seeded generator, so a recipe renders the same samples every time.
"""

import math
import random
import struct
import wave

RATE = 44100
PEAK = 10 ** (-3 / 20)  # effects peak at about -3 dBFS


def n(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * n(seconds)


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def tone(freq, dur, partials=((1, 1.0),), decay=6.0, attack=0.005, sweep=None, vib=0.0):
    """Sum of sine partials (ratio, gain) with an exponential decay.

    sweep: end frequency for a glide over the duration (exponential).
    """
    out = []
    total = n(dur)
    phase = [0.0] * len(partials)
    a = n(attack)
    for i in range(total):
        t = i / RATE
        fr = freq
        if sweep:
            fr = freq * (sweep / freq) ** (i / max(1, total - 1))
        if vib:
            fr *= 1 + vib * math.sin(2 * math.pi * 6 * t)
        env = math.exp(-decay * t)
        if i < a:
            env *= i / a
        s = 0.0
        for k, (ratio, gain) in enumerate(partials):
            phase[k] += 2 * math.pi * fr * ratio / RATE
            s += gain * math.sin(phase[k])
        out.append(s * env)
    return out


def noise(dur, seed, color="white"):
    rnd = random.Random(seed)
    out = []
    b = 0.0
    for _ in range(n(dur)):
        w = rnd.uniform(-1, 1)
        if color == "brown":
            b = (b + 0.02 * w) * 0.995
            out.append(b * 8)
        else:
            out.append(w)
    return out


def lowpass(x, cutoff):
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [a - b for a, b in zip(x, lp)]


def bandpass(x, centre, q=2.0):
    """Biquad band-pass (constant peak gain)."""
    w0 = 2 * math.pi * centre / RATE
    alpha = math.sin(w0) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w0), 1 - alpha
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = (b0 * v + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1 = x1, v
        y2, y1 = y1, y
        out.append(y)
    return out


def envelope(x, points):
    """Piecewise-linear gain over time: points are (seconds, gain)."""
    out = []
    j = 0
    for i, v in enumerate(x):
        t = i / RATE
        while j + 1 < len(points) - 1 and t > points[j + 1][0]:
            j += 1
        (t0, g0), (t1, g1) = points[j], points[min(j + 1, len(points) - 1)]
        g = g1 if t >= t1 else g0 + (g1 - g0) * (t - t0) / max(1e-9, t1 - t0)
        out.append(v * g)
    return out


def expdecay(x, rate):
    return [v * math.exp(-rate * i / RATE) for i, v in enumerate(x)]


def gain(x, g):
    return [v * g for v in x]


def add(buf, x, at=0.0, g=1.0):
    """Mix x into buf starting at 'at' seconds, growing buf as needed."""
    s = n(at)
    need = s + len(x)
    if need > len(buf):
        buf.extend([0.0] * (need - len(buf)))
    for i, v in enumerate(x):
        buf[s + i] += v * g
    return buf


def add_wrapped(buf, x, at, g=1.0):
    """Mix into a loop of fixed length: whatever rings past the end comes
    back in at the start, so the loop joins without a seam."""
    s = n(at)
    size = len(buf)
    for i, v in enumerate(x):
        buf[(s + i) % size] += v * g
    return buf


def normalise(x, peak=PEAK):
    m = max(1e-9, max(abs(v) for v in x))
    return [v * peak / m for v in x]


def fades(x, fade_in=0.006, fade_out=0.02):
    """Soft edges: no click at the start or the end."""
    x = list(x)
    a, b = n(fade_in), n(fade_out)
    for i in range(min(a, len(x))):
        x[i] *= i / a
    for i in range(min(b, len(x))):
        x[len(x) - 1 - i] *= i / b
    return x


# Loudness. Every effect is levelled to one loudness, so that the volumes of the sound table
# do the balancing: the loudness of a sound is the RMS level of its span from the first to
# the last sample above GATE_DB (the quiet ends of a decay do not count). Peaks are kept
# under CEILING by a soft limiter, which only touches the sharpest clicks.
# tools/resgen/check.sh measures the shipped files the same way (with sox).
TARGET_DB = -16.0
GATE_DB = -30.0
CEILING = 10 ** (-4 / 20)  # leaves room for what the codecs add to sharp peaks
# The pops and the burning and boiling loops play together at the height of the cooking:
# they sit a little lower, inside the tolerance, with a lower ceiling, so that their mix
# keeps its headroom.
CLIMAX_DB = TARGET_DB - 2
CLIMAX_CEILING = 10 ** (-8 / 20)


def active_span(x):
    gate = 10 ** (GATE_DB / 20)
    loud = [i for i, v in enumerate(x) if abs(v) > gate]
    return (loud[0], loud[-1] + 1) if loud else (0, len(x))


def loudness_db(x):
    a, b = active_span(x)
    energy = sum(v * v for v in x[a:b]) / max(1, b - a)
    return 10 * math.log10(max(energy, 1e-12))


def soft_limit(x, ceiling=CEILING):
    knee = ceiling * 0.7
    room = ceiling - knee
    out = []
    for v in x:
        m = abs(v)
        if m > knee:
            m = knee + room * math.tanh((m - knee) / room)
        out.append(math.copysign(m, v))
    return out


def level(x, target_db=TARGET_DB, ceiling=CEILING):
    """Scales a sound to the target loudness, limiting its peaks to the ceiling."""
    x = list(x)
    g = 1.0
    y = x
    for _ in range(12):
        y = soft_limit([v * g for v in x], ceiling)
        miss = target_db - loudness_db(y)
        if abs(miss) < 0.01:
            break
        g *= 10 ** (miss / 20)
    return y


def finish(x, fade_in=0.006, fade_out=0.02, target_db=TARGET_DB, ceiling=CEILING):
    return level(fades(x, fade_in, fade_out), target_db, ceiling)


def loop_finish(x, target_db=TARGET_DB, ceiling=CEILING):
    """For loops: levelled only; the recipe makes the ends meet."""
    return level(x, target_db, ceiling)


def write_wav(path, x):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in x))


# Timbres ------------------------------------------------------------------
MARIMBA = ((1, 1.0), (3.99, 0.25), (9.9, 0.05))
MUSIC_BOX = ((1, 1.0), (2, 0.35), (3.01, 0.12), (5.4, 0.05))
BELL = ((1, 1.0), (2.01, 0.5), (2.76, 0.3), (5.4, 0.12), (8.9, 0.05))
WOOD = ((1, 1.0), (2.57, 0.35), (4.1, 0.12))


def chime(notes, step, dur=1.0, timbre=BELL, decay=4.0, g=1.0):
    """Notes (midi) one after another, each ringing on."""
    buf = []
    for i, m in enumerate(notes):
        add(buf, tone(midi(m), dur, timbre, decay=decay), i * step, g)
    return buf
