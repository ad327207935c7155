"""Finds the tones in the sound the game wrote through SDL's disk audio driver.

The game opens its device as 48000 Hz mono 32-bit float, which the disk driver writes as raw
native-endian samples. Silent tones are exact silence, so tones are the runs of sound between
silent gaps.
"""

import array
import math
import sys

RATE = 48000


def load(path):
    samples = array.array('f')
    with open(path, 'rb') as f:
        samples.frombytes(f.read())
    if sys.byteorder != 'little':
        samples.byteswap()
    return samples


def runs(samples, gap=0.010, threshold=1e-3):
    """(start, end) sample ranges of sound, split at silent gaps longer than `gap` seconds."""
    found = []
    start = last = None
    gap_samples = int(gap * RATE)
    for i, v in enumerate(samples):
        if v > threshold or v < -threshold:
            if start is None:
                start = i
            elif i - last > gap_samples:
                found.append((start, last + 1))
                start = i
            last = i
    if start is not None:
        found.append((start, last + 1))
    return found


def power(samples, start, end, frequency):
    """Goertzel power of one frequency over samples[start:end]."""
    coefficient = 2 * math.cos(2 * math.pi * frequency / RATE)
    s1 = s2 = 0.0
    for i in range(start, end):
        s1, s2 = samples[i] + coefficient * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


def strongest(samples, start, end, low=100.0, high=3000.0):
    """The strongest frequency of a run: a coarse scan, then a fine one around its peak."""
    # Leave out the edges, where the tone starts and stops.
    margin = (end - start) // 10
    a, b = start + margin, end - margin
    coarse = max((power(samples, a, b, f), f) for f in frange(low, high, 10.0))[1]
    return max((power(samples, a, b, f), f) for f in frange(coarse - 10, coarse + 10, 0.5))[1]


def frange(a, b, step):
    n = int((b - a) / step) + 1
    return [a + i * step for i in range(n)]


def sounding(frequency):
    """The frequency a tone really sounds at: the timer's divisor rounds it."""
    return 1193182 / (1193180 // frequency)
