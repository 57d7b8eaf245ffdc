#!/usr/bin/env python3
"""The QR iterations on a bidiagonal form, with the arithmetic of the
programs emulated exactly: every operation rounded to a 64-bit significand
(extended precision), every stored value rounded to a 64-bit real.

It gives the expected outcome of the unit test of an exhausted sweep
budget, which plain 64-bit arithmetic cannot show: there the sweeps
converge, while the extended negligibility tests keep them going.

    bidiagonal_ext.py Q1,Q2,... E1,E2,...   (values in Python float syntax)

prints the status, the number of sweeps, q, e, V and B (identity on entry,
V by columns, B by rows) as hexadecimal 64-bit reals.  The whole
decomposition, with the Householder reduction in the same arithmetic:

    bidiagonal_ext.py svd A11,A12,...;A21,A22,...;...
"""
import math
import sys
from fractions import Fraction


def round_bits(x, bits):
    if x == 0:
        return Fraction(0)
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    m = a * scale
    q, r = divmod(m.numerator, m.denominator)
    if 2 * r > m.denominator or (2 * r == m.denominator and q % 2 == 1):
        q += 1
    out = Fraction(q) / scale
    return out if x > 0 else -out


def x(v):  # an extended result
    return round_bits(Fraction(v), 64)


def st(v):  # a stored 64-bit real (from an extended value)
    return round_bits(round_bits(Fraction(v), 64), 53)


def add(a, b):
    return x(Fraction(a) + Fraction(b))


def sub(a, b):
    return x(Fraction(a) - Fraction(b))


def mul(a, b):
    return x(Fraction(a) * Fraction(b))


def div(a, b):
    return x(Fraction(a) / Fraction(b))


def sqrt(v):
    """The square root rounded to a 64-bit significand, nearest, ties to even."""
    v = Fraction(v)
    if v == 0:
        return v
    s = 0  # scale so that sqrt(v) * 2**s lies in [2**63, 2**64)
    while v * Fraction(4) ** s < Fraction(2) ** 126:
        s += 1
    while v * Fraction(4) ** s >= Fraction(2) ** 128:
        s -= 1
    big = v * Fraction(4) ** s
    m = math.isqrt(big.numerator // big.denominator)
    half = Fraction(m * m + m) + Fraction(1, 4)  # (m + 1/2)**2
    if big > half or (big == half and m % 2 == 1):
        m += 1
    return Fraction(m) / Fraction(2) ** s


def givens(a, b):
    if abs(a) > abs(b):
        u = st(add(a, a))
        v = st(div(b, u))
        r = st(mul(u, sqrt(add(Fraction(1, 4), mul(v, v)))))
        c = st(div(a, r))
        s = st(mul(v, add(c, c)))
    elif b != 0:
        u = st(add(b, b))
        v = st(div(a, u))
        r = st(mul(u, sqrt(add(Fraction(1, 4), mul(v, v)))))
        s = st(div(b, r))
        c = st(mul(v, add(s, s)))
    else:
        c, s, r = Fraction(1), Fraction(0), Fraction(0)
    return c, s, r


def rot(c, s, p, q):
    return st(add(mul(c, p), mul(s, q))), st(sub(mul(c, q), mul(s, p)))


def qrbd(q, e, n, V=None, rows=None, B=None, columns=None):
    """V: rows x n (1-based lists), B: n x columns; identities when not given."""
    if V is None:
        V = [[Fraction(int(i == j)) for j in range(n + 1)] for i in range(n + 1)]
        B = [[Fraction(int(i == j)) for j in range(n + 1)] for i in range(n + 1)]
        rows = columns = n
    e[1] = Fraction(0)
    dnorm = max(st(add(abs(q[j]), abs(e[j]))) for j in range(1, n + 1))
    neg = lambda v: add(dnorm, v) == dnorm
    sweeps, failed = 0, False
    for k in range(n, 0, -1):
        while True:
            if k > 1 and neg(q[k]):
                cs, sn = Fraction(0), Fraction(-1)
                for i in range(k - 1, 0, -1):
                    f = st(mul(-sn, e[i + 1]))
                    e[i + 1] = st(mul(cs, e[i + 1]))
                    cs, sn, q[i] = givens(q[i], f)
                    for r in range(1, rows + 1):
                        V[r][i], V[r][k] = rot(cs, sn, V[r][i], V[r][k])
            l = k
            while l >= 1:
                if neg(e[l]):
                    break
                if neg(q[l - 1]):
                    cs, sn = Fraction(0), Fraction(-1)
                    for i in range(l, k + 1):
                        f = st(mul(-sn, e[i]))
                        e[i] = st(mul(cs, e[i]))
                        if neg(f):
                            break
                        cs, sn, q[i] = givens(q[i], f)
                        for c in range(1, columns + 1):
                            B[i][c], B[l - 1][c] = rot(cs, sn, B[i][c], B[l - 1][c])
                    break
                l -= 1
            z = q[k]
            if l == k:
                break
            xx, y, g, h = q[l], q[k - 1], e[k - 1], e[k]
            f = st(div(add(mul(sub(y, z), add(y, z)), mul(sub(g, h), add(g, h))), mul(mul(2, h), y)))
            g = abs(f) if abs(f) >= Fraction(8.507059173023461e37) else st(sqrt(add(1, mul(f, f))))
            t = st(add(f, g)) if f >= 0 else st(sub(f, g))
            f = st(div(add(mul(sub(xx, z), add(xx, z)), mul(h, sub(div(y, t), h))), xx))
            cs, sn = Fraction(1), Fraction(1)
            for i in range(l + 1, k + 1):
                g = e[i]
                y = q[i]
                h = st(mul(sn, g))
                g = st(mul(cs, g))
                cs, sn, f = givens(f, h)
                e[i - 1] = f
                f = st(add(mul(xx, cs), mul(g, sn)))
                g = st(add(mul(-xx, sn), mul(g, cs)))
                h = st(mul(y, sn))
                y = st(mul(y, cs))
                for r in range(1, rows + 1):
                    V[r][i - 1], V[r][i] = rot(cs, sn, V[r][i - 1], V[r][i])
                cs, sn, f = givens(f, h)
                q[i - 1] = f
                f = st(add(mul(cs, g), mul(sn, y)))
                xx = st(add(mul(-sn, g), mul(cs, y)))
                for c in range(1, columns + 1):
                    B[i - 1][c], B[i][c] = rot(cs, sn, B[i - 1][c], B[i][c])
            e[l] = Fraction(0)
            e[k] = f
            q[k] = xx
            sweeps += 1
            if sweeps > 10 * n:
                failed = True
                break
        if z < 0:
            q[k] = -z
            for r in range(1, rows + 1):
                V[r][k] = -V[r][k]
    for i in range(2, n + 1):
        best, cand = i - 1, q[i - 1]
        for j in range(i, n + 1):
            if q[j] > cand:
                best, cand = j, q[j]
        if best != i - 1:
            q[best], q[i - 1] = q[i - 1], q[best]
            for c in range(1, columns + 1):
                B[i - 1][c], B[best][c] = B[best][c], B[i - 1][c]
            for r in range(1, rows + 1):
                V[r][i - 1], V[r][best] = V[r][best], V[r][i - 1]
    if failed:
        status = 129
    else:
        t = Fraction(0) if q[1] == 0 else st(div(q[n], q[1]))
        status = 33 if add(100, t) == 100 else 0
    return status, sweeps, V, B


def householder(mode, p, l1, last, get_u, set_u, up, vectors):
    """vectors: (get, set) pairs by element number; returns the pivot value."""
    if p <= 0 or p >= l1 or l1 > last:
        return up
    cl = abs(get_u(p))
    if mode != 2:
        for i in range(l1, last + 1):
            cl = max(abs(get_u(i)), cl)
        if cl <= 0:
            return up
        rc = st(div(1, cl))
        sm = st(mul(mul(get_u(p), rc), mul(get_u(p), rc)))
        for i in range(l1, last + 1):
            scaled = mul(get_u(i), rc)
            sm = st(add(sm, mul(scaled, scaled)))
        cl = st(mul(cl, sqrt(sm)))
        if get_u(p) > 0:
            cl = -cl
        up = st(sub(get_u(p), cl))
        set_u(p, cl)
    elif cl <= 0:
        return up
    if not vectors:
        return up
    b = st(mul(up, get_u(p)))
    if b >= 0:
        return up
    b = st(div(1, b))
    for get_w, set_w in vectors:
        sm = st(mul(get_w(p), up))
        for i in range(l1, last + 1):
            sm = st(add(sm, mul(get_w(i), get_u(i))))
        if sm != 0:
            sm = st(mul(sm, b))
            set_w(p, st(add(get_w(p), mul(sm, up))))
            for i in range(l1, last + 1):
                set_w(i, st(add(get_w(i), mul(sm, get_u(i)))))
    return up


def svd(A, m, n, B, nb):
    """The whole decomposition on 1-based lists: A (rows 1..max(m, n)),
    B (m x nb).  Returns S and the status; A's leading n x n block holds V,
    B holds U' B."""
    S = [Fraction(0)] * (n + 2)
    work1 = [Fraction(0)] * (n + 2)
    work2 = [Fraction(0)] * (n + 2)
    nk = n
    for j in range(n, 0, -1):
        if all(A[i][j] == 0 for i in range(1, m + 1)):
            if j != nk:
                for i in range(1, m + 1):
                    A[i][j] = A[i][nk]
            A[1][nk] = Fraction(j)
            nk -= 1
    ns = 0
    status = 0
    if nk > 0:
        mk = m
        i = 1
        while i <= n and i < mk:
            if A[i][i] != 0 or any(A[i][j] != 0 for j in range(1, nk + 1)):
                i += 1
                continue
            for j in range(1, nb + 1):
                B[i][j], B[mk][j] = B[mk][j], B[i][j]
            for j in range(1, nk + 1):
                A[i][j] = A[mk][j]
            if mk <= nk:
                for j in range(1, nk + 1):
                    A[mk][j] = Fraction(0)
            mk -= 1
        l = min(mk, nk)
        col = lambda c: (lambda i: A[i][c], lambda i, v: A[i].__setitem__(c, v))
        row = lambda r: (lambda j: A[r][j], lambda j, v: A[r].__setitem__(j, v))
        bcol = lambda c: (lambda i: B[i][c], lambda i, v: B[i].__setitem__(c, v))
        for j in range(1, l + 1):
            if j < mk:
                gu, su = col(j)
                t = householder(1, j, j + 1, mk, gu, su, Fraction(0), [col(c) for c in range(j + 1, nk + 1)])
                householder(2, j, j + 1, mk, gu, su, t, [bcol(c) for c in range(1, nb + 1)])
            if j < nk - 1:
                gu, su = row(j)
                work2[j] = householder(1, j + 1, j + 2, nk, gu, su, work2[j],
                                       [row(r) for r in range(j + 1, mk + 1)])
        S[1] = A[1][1]
        for j in range(2, l + 1):
            S[j] = A[j][j]
            work1[j] = A[j - 1][j]
        ns = nk
        if mk < nk:
            ns = mk + 1
            S[ns] = Fraction(0)
            work1[ns] = A[mk][mk + 1]
        for i in range(nk, 0, -1):
            if i <= min(mk, nk - 2):
                gu, su = row(i)
                householder(2, i + 1, i + 2, nk, gu, su, work2[i], [col(c) for c in range(i + 1, nk + 1)])
            for j in range(1, nk + 1):
                A[i][j] = Fraction(0)
            A[i][i] = Fraction(1)
        status, _, _, _ = qrbd(S, work1, ns, A, nk, B, nb)
        if status > 128:
            return S, status
        if status == 33:
            t = Fraction(0) if S[1] == 0 else st(div(S[min(m, n)], S[1]))
            if add(100, t) != 100:
                status = 0
    if min(m, n) > ns:
        status = 33
    for j in range(ns + 1, nk + 1):
        S[j] = Fraction(0)
    if nk < n:
        for k in range(nk + 1, n + 1):
            S[k] = A[1][k]
            for i in range(1, nk + 1):
                A[i][k] = Fraction(0)
        for k in range(nk + 1, n + 1):
            i = int(S[k])
            S[k] = Fraction(0)
            for j in range(1, n + 1):
                A[k][j] = A[i][j]
                A[i][j] = Fraction(0)
            A[i][k] = Fraction(1)
    return S, status


def hexes(values):
    return ' '.join(float(v).hex() for v in values)


if __name__ == '__main__':
    if sys.argv[1] == 'svd':
        # svd ROW;ROW;...  (values of a row separated by commas): S, status,
        # V by columns and U' (B from the identity) by rows.
        rows = [[Fraction(float.fromhex(v) if 'x' in v else float(v)) for v in r.split(',')] for r in sys.argv[2].split(';')]
        m, n = len(rows), len(rows[0])
        size = max(m, n)
        A = [[Fraction(0)] * (size + 1) for _ in range(size + 1)]
        for i in range(m):
            for j in range(n):
                A[i + 1][j + 1] = rows[i][j]
        B = [[Fraction(int(i == j)) for j in range(m + 1)] for i in range(m + 1)]
        S, status = svd(A, m, n, B, m)
        print('status', status)
        print('S', hexes(S[1:n + 1]))
        print('V', hexes(A[r][c] for c in range(1, n + 1) for r in range(1, n + 1)))
        print('U', hexes(B[r][c] for r in range(1, m + 1) for c in range(1, m + 1)))
        sys.exit(0)
    qs = [Fraction(float(v)) for v in sys.argv[1].split(',')]
    es = [Fraction(float(v)) for v in sys.argv[2].split(',')]
    n = len(qs)
    q, e = [Fraction(0)] + qs, [Fraction(0)] + es
    status, sweeps, V, B = qrbd(q, e, n)
    print('status', status, 'sweeps', sweeps)
    print('q', hexes(q[1:]))
    print('e', hexes(e[1:]))
    print('V', hexes(V[r][c] for c in range(1, n + 1) for r in range(1, n + 1)))
    print('B', hexes(B[r][c] for r in range(1, n + 1) for c in range(1, n + 1)))
