#!/usr/bin/env python3
"""Normed orthogonal polynomial rows as the 32-bit recurrence computes them.

Exact rational arithmetic: every expression is rounded to extended
precision (64-bit significand, to nearest even) and then, when it is stored,
to a 32-bit real; each sum is stored after every addition, and the square
root is rounded to extended precision before it is inverted.  Prints the rows
as the design echo writes them, (1X,11F12.5) six values a record, and flags
values that differ from the exact Gram-Schmidt rows in the printed digits.

    design_normed_f32.py LEVELS [I]
"""
import sys
from decimal import ROUND_HALF_UP, Decimal, localcontext
from fractions import Fraction
from math import isqrt, sqrt

from design_polynomials import integer_rows


def rounded(x, bits, min_exponent):
    """x rounded to nearest even with a significand of `bits` bits."""
    x = Fraction(x)
    if x == 0:
        return x
    sign, a = (-1, -x) if x < 0 else (1, x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    unit = Fraction(2) ** (max(e, min_exponent) - bits + 1)
    q, rest = divmod(a, unit)
    if rest > unit / 2 or (rest == unit / 2 and q % 2):
        q += 1
    return sign * q * unit


def ext(x):
    return rounded(x, 64, -16382)


def f32(x):
    """An expression evaluated in extended precision, stored as a 32-bit real."""
    return rounded(ext(x), 24, -126)


def ext_sqrt(x):
    """The square root of x rounded to extended precision: its first 200 bits,
    with a half unit beyond them when it does not end there, rounded once."""
    scale = 2 ** 200
    scaled = x * scale * scale
    root = isqrt(scaled.numerator // scaled.denominator)
    exact = root * root == scaled
    return ext(Fraction(2 * root + (0 if exact else 1), 2 * scale))


def rounded_sum(values):
    s = Fraction(0)
    for v in values:
        s = f32(s + v)
    return s


def normalise(row):
    factor = f32(1 / ext_sqrt(rounded_sum([v * v for v in row])))
    return [f32(v * factor) for v in row]


def normed_rows(levels, lowest):
    x = [Fraction(levels - 2 * t + 1) for t in range(1, levels + 1)]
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
    """F12.5: half up, no zero before the point; a negative value keeps its
    sign when it rounds to zero, unless it is below 10**-6."""
    v = Fraction(v)
    with localcontext() as context:
        context.prec = 400  # a binary fraction's whole decimal expansion
        digits = (Decimal(abs(v.numerator)) / Decimal(v.denominator)).quantize(
            Decimal("0.00001"), rounding=ROUND_HALF_UP)
    text = f"{digits:f}"
    if text.startswith("0."):
        text = text[1:]
    if v < 0 and abs(v) >= Fraction(1, 10 ** 6):
        text = "-" + text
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
