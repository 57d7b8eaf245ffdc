#!/usr/bin/env python3
"""Normed orthogonal polynomial rows as the 32-bit recurrence computes them.

Every stored value is rounded to a 32-bit real, each sum after every
addition; products of two 32-bit reals are exact in double precision, so the
only differences from extended precision are in the rare double roundings
of a sum.  Prints the rows as the design echo writes them, (1X,11F12.5) six
values a record, and flags values that differ from the exact Gram-Schmidt
rows in the printed digits.

    design_normed_f32.py LEVELS [I]
"""
import struct
import sys
from math import sqrt

from design_polynomials import integer_rows


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def rounded_sum(values):
    s = 0.0
    for v in values:
        s = f32(s + v)
    return s


def normalise(row):
    factor = f32(1.0 / sqrt(rounded_sum([v * v for v in row])))
    return [f32(v * factor) for v in row]


def normed_rows(levels, lowest):
    x = [float(levels - 2 * t + 1) for t in range(1, levels + 1)]
    if lowest:
        x = [-v for v in x]
    rows = [normalise(x)]
    x = rows[0]
    for m in range(2, levels):
        y = [f32(a * b) for a, b in zip(x, rows[-1])]
        if m == 2:
            s = rounded_sum(y)
            p = [f32(levels * v - s) for v in y]
        else:
            back = rows[-2]
            s1 = rounded_sum([v * v for v in back])
            s2 = rounded_sum([a * b for a, b in zip(y, back)])
            p = [f32(s1 * a - s2 * b) for a, b in zip(y, back)]
        rows.append(normalise(p))
    return rows


def field(v):
    text = f"{v:.5f}"
    if text.startswith("-0."):
        text = "-" + text[2:]
    elif text.startswith("0."):
        text = text[1:]
    if text == "-.00000":
        text = ".00000"
    return text.rjust(12)


def main():
    levels = int(sys.argv[1])
    lowest = len(sys.argv) > 2 and sys.argv[2] == "I"
    exact = integer_rows(levels)
    for row, whole in zip(normed_rows(levels, lowest), exact):
        whole = list(reversed(whole)) if lowest else whole
        length = sqrt(sum(v * v for v in whole))
        for first in range(0, levels, 6):
            print(" " + "".join(field(v) for v in row[first:first + 6]))
        for v, w in zip(row, whole):
            if field(v) != field(w / length):
                print(f"# differs from the exact row: {v!r} against {w / length!r}", file=sys.stderr)


if __name__ == "__main__":
    main()
