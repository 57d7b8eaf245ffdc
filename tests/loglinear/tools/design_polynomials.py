#!/usr/bin/env python3
"""Orthogonal polynomial contrasts by exact Gram-Schmidt, for the design tests.

Independent of the program's recurrence: the powers 1, x, x^2, ... of the
scores x(t) = L - 2t + 1 (first level highest) are orthogonalised with exact
fractions, and each row is scaled to the smallest integers with the sign of
its leading coefficient kept.  Prints the rows, their T rows x / (x . x) and
their unit-length rows.

    design_polynomials.py 3 12        rows for 3 to 12 levels as C++ tables
    design_polynomials.py --show 4    one level count, readable
"""
from fractions import Fraction
from math import gcd, lcm, sqrt
import sys


def integer_rows(levels):
    scores = [Fraction(levels - 2 * t + 1) for t in range(1, levels + 1)]
    basis = [[Fraction(1)] * levels]
    for degree in range(1, levels):
        row = [s ** degree for s in scores]
        for b in basis:
            proj = sum(r * c for r, c in zip(row, b)) / sum(c * c for c in b)
            row = [r - proj * c for r, c in zip(row, b)]
        basis.append(row)
    result = []
    for row in basis[1:]:
        scale = lcm(*[v.denominator for v in row])
        ints = [int(v * scale) for v in row]
        common = 0
        for v in ints:
            common = gcd(common, v)
        result.append([v // common for v in ints])
    return result


def main():
    if sys.argv[1] == "--show":
        levels = int(sys.argv[2])
        for row in integer_rows(levels):
            ss = sum(v * v for v in row)
            print("row     ", row)
            print("T row   ", " ".join(f"{v / ss:12.5f}" for v in row))
            print("normed  ", " ".join(f"{v / sqrt(ss):12.5f}" for v in row))
        return
    for levels in range(int(sys.argv[1]), int(sys.argv[2]) + 1):
        rows = ", ".join("{" + ", ".join(map(str, r)) + "}" for r in integer_rows(levels))
        print(f"    {{{levels}, {{{rows}}}}},")


if __name__ == "__main__":
    main()
