"""The level of single frequencies in 16-bit sound, for the whole-program checks.

As a program: tone_level.py RAW_S16LE_MONO_FILE RATE HZ... prints "HZ DBFS" for each frequency.
"""
import math
import struct
import sys


def level_db(samples, rate, hz):
    """Goertzel: the amplitude of one frequency, in dB of full scale."""
    k = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    amplitude = 2.0 * math.sqrt(max(power, 0.0)) / max(len(samples), 1)
    return 20.0 * math.log10(max(amplitude, 1e-9) / 32768.0)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
    rate = int(sys.argv[2])
    for hz in sys.argv[3:]:
        print(hz, "%.1f" % level_db(samples, rate, float(hz)))
