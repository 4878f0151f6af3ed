#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes or measures a sound for the sound file test.
#   sound.py write FILE SECONDS HZ LEVEL   a 44.1 kHz stereo 16-bit sine of that level (0..1)
#   sound.py measure FILE                  of a recording (16 bit): "onset S", "end S" (the
#       first and last 50 ms with sound), "level L" (the sound's peak, as a fraction of full
#       scale, over its loudest second), "hz F" (from its periods) and "windows L1 L2 ..." (the
#       peak of each half second from the onset on)
import array
import math
import sys
import wave


def write(path, seconds, hz, level):
    rate = 44100
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = array.array("h")
        for i in range(int(seconds * rate)):
            v = int(round(level * 32767 * math.sin(2 * math.pi * hz * i / rate)))
            data.extend((v, v))
        if sys.byteorder == "big":
            data.byteswap()
        w.writeframes(data.tobytes())


def measure(path):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    sig = [v / 32768 for v in data[0::channels]]
    step = rate // 20
    peaks = [max((abs(v) for v in sig[i:i + step]), default=0) for i in range(0, len(sig), step)]
    loud = [i for i, p in enumerate(peaks) if p > 0.003]
    if not loud:
        print("onset none")
        return
    first, last = loud[0], loud[-1]
    print(f"onset {first * step / rate:.3f}")
    print(f"end {(last + 1) * step / rate:.3f}")
    body = sig[first * step:(last + 1) * step]
    print(f"level {max(max(peaks[i:i + 20]) for i in range(first, last + 1)):.3f}")
    # Pitch from the periods between rising zero crossings, not from the body's length,
    # which is rounded to whole steps at both ends. A gap the sound server left under load
    # (an underrun) is no period of the sound, so periods far from the usual one are left out.
    ups = [j for j in range(1, len(body)) if body[j - 1] < 0 <= body[j]]
    periods = sorted(b - a for a, b in zip(ups, ups[1:]))
    usual = periods[len(periods) // 2] if periods else 0
    kept = [p for p in periods if usual / 2 <= p <= usual * 3 / 2]
    print(f"hz {len(kept) * rate / max(sum(kept), 1):.1f}")
    half = rate // 2
    print("windows " + " ".join(f"{max(abs(v) for v in body[i:i + half]):.3f}"
                                for i in range(0, len(body) - half + 1, half)))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    else:
        measure(sys.argv[2])
