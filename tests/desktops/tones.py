#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads a recorded WAV file and prints the steady tones in it, one "START LENGTH HZ" line
# each (seconds, seconds, Hz): the signal is cut into 10 ms frames, neighbouring frames
# of about the same pitch make one tone, and each tone's frequency is measured over its
# whole length from the first to the last rising zero crossing.
import array
import sys
import wave

FRAME = 0.010


def samples(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit("tones.py: 16-bit samples expected")
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    return rate, list(data[0::channels])


def rising(sig, lo, hi, threshold):
    """Positions (fractional samples) where the signal rises through zero, with hysteresis."""
    out, armed = [], False
    for i in range(lo + 1, hi):
        if sig[i] < -threshold:
            armed = True
        elif armed and sig[i - 1] < 0 <= sig[i]:
            out.append(i - 1 + (-sig[i - 1]) / (sig[i] - sig[i - 1]))
            armed = False
    return out


def main():
    rate, sig = samples(sys.argv[1])
    n = int(FRAME * rate)
    peak = max((abs(v) for v in sig), default=0)
    if peak < 1000:
        return
    threshold = peak // 4
    pitches = []
    for start in range(0, len(sig) - n, n):
        loud = max(abs(v) for v in sig[start:start + n]) >= peak // 3
        edges = rising(sig, start, start + n, threshold) if loud else []
        f = (len(edges) - 1) * rate / (edges[-1] - edges[0]) if len(edges) >= 3 else 0.0
        pitches.append(f)
    tones, i = [], 0
    while i < len(pitches):
        if pitches[i] <= 0:
            i += 1
            continue
        j = i
        while j + 1 < len(pitches) and pitches[j + 1] > 0 and abs(pitches[j + 1] - pitches[i]) < 0.1 * pitches[i]:
            j += 1
        # The frames at a tone's ends hold part of the neighbour: measure between them.
        if j - i >= 4:
            edges = rising(sig, (i + 1) * n, j * n, threshold)
            if len(edges) >= 3:
                f = (len(edges) - 1) * rate / (edges[-1] - edges[0])
                tones.append((i * FRAME, (j - i + 1) * FRAME, f))
        i = j + 1
    for start, length, f in tones:
        print(f"{start:.3f} {length:.3f} {f:.2f}")


if __name__ == "__main__":
    main()
