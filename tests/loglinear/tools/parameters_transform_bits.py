#!/usr/bin/env python3
"""Bit-exact effects and variances of the parameter transform, for the
table TransformFittedValues.RoundsWhereTheTransformStores of
parameters_transform_test.cpp.

The transform is emulated in exact rational arithmetic: every operation of
an expression is rounded to the 64-bit significand of the extended format
and every stored value to a 32-bit real (round half to even), in the order
of the two passes: variable after variable, slot 1 (the average, a running
sum rounded after every addition) before slots 2 .. L, pass 1 from ln f and
pass 2 from 1/f with the squared weights; g = (L - 2) w is formed from the
pass-1 w.

Run: python3 parameters_transform_bits.py   (prints the C++ table rows)
"""
import struct
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60


def round_bits(q, bits):
    """q rounded to nearest (ties to even) with `bits` significant bits."""
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)  # a * scale in [2^(bits-1), 2^bits)
    m = a * scale
    n = m.numerator // m.denominator
    rest = m - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    return sign * Fraction(n) / scale


def x64(q):
    return round_bits(q, 64)


def r32(q):
    return round_bits(q, 24)


def f32_of(text):
    return Fraction(struct.unpack('f', struct.pack('f', float(text)))[0])


def ln32(f):
    """ln f of the extended format, stored as a 32-bit real."""
    exact = Decimal(f.numerator).ln() - Decimal(f.denominator).ln()
    return r32(x64(Fraction(exact)))


def sweep(source, levels, matrix, pass2):
    lines = len(source) // levels
    w = r32(x64(Fraction(1, levels)))
    g = r32(x64((levels - 2) * w))
    if pass2:
        w = r32(x64(w * w))
    dest = [Fraction(0)] * len(source)
    for k in range(lines):
        s = Fraction(0)
        for i in range(levels):
            s = r32(x64(s + x64(source[k * levels + i] * w)))
        dest[k] = s
    for slot in range(2, levels + 1):
        for k in range(lines):
            mean = dest[k]
            if matrix is None:
                x = source[k * levels + slot - 2]
                value = r32(x64(x - mean)) if not pass2 else r32(x64(x64(x * g) + mean))
            else:
                s = Fraction(0)
                for i in range(levels):
                    t = matrix[slot - 2][i]
                    term = x64(source[k * levels + i] * t) if not pass2 else x64(x64(t * t) * source[k * levels + i])
                    s = r32(x64(s + term))
                value = s
            dest[(slot - 1) * lines + k] = value
    return dest


def transform(levels, fitted, matrices):
    col = [ln32(f) for f in fitted]
    for v, l in enumerate(levels, 1):
        col = sweep(col, l, matrices.get(v) if l > 2 else None, False)
    effects = col
    col = [r32(x64(Fraction(1) / f)) for f in fitted]
    for v, l in enumerate(levels, 1):
        col = sweep(col, l, matrices.get(v) if l > 2 else None, True)
    return effects, col


def hexf(q):
    text = float.hex(float(q))
    mantissa, exponent = text.split('p')
    return mantissa.rstrip('0').rstrip('.') + 'p' + exponent + 'f'


def literal(text):
    return (text if '.' in text else text + '.0') + 'f'


CASES = [
    ('default coding, three variables', [3, 2, 3],
     ['10.3', '20.7', '4.9', '31.1', '8.25', '15.5', '7.7', '12.1', '9.3',
      '22.9', '5.05', '18.4', '6.6', '14.2', '27.3', '3.35', '11.9', '16.1'], {}),
    ('contrast matrix on a four-level variable', [4, 3],
     ['30.2', '26.7', '16.1', '12.9', '8.3', '23.4', '15.6', '11.1', '29.8', '28.2', '14.7', '4.45'],
     {1: [['1', '-1', '0', '0'], ['0.5', '0.5', '-1', '0'], ['0.3', '0.7', '1.1', '-2.1']]}),
]


def main():
    for name, levels, fitted_text, matrices_text in CASES:
        fitted = [f32_of(x) for x in fitted_text]
        matrices = {v: [[f32_of(x) for x in row] for row in rows] for v, rows in matrices_text.items()}
        effects, variances = transform(levels, fitted, matrices)
        print(f'{{"{name}", {{{", ".join(map(str, levels))}}},')
        print(f' {{{", ".join(literal(x) for x in fitted_text)}}},')
        print(' {' + ', '.join(f'{{{v}, {{' + ', '.join('{' + ', '.join(literal(x) for x in row) + '}'
                                                          for row in rows) + '}}'
                                for v, rows in matrices_text.items()) + '},')
        print(' {' + ', '.join(hexf(e) for e in effects) + '},')
        print(' {' + ', '.join(hexf(e) for e in variances) + '}},')


if __name__ == '__main__':
    main()
