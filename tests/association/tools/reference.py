#!/usr/bin/env python3
"""Independent reference for the quorva end-to-end cases.

Reads a command file and writes the report that quorva must append to an
empty report file, computed here in plain Python (64-bit floats; the fit
statistics in 32-bit running sums) from the written rules of the association
module: statements, starting values by the Golub-Reinsch decomposition,
Newton cycles with centring and normalisation, fit statistics and report
sections 1 to 6.  Date and time digits are written as zeros (the case check
masks them).

    reference.py CASE.cmd > CASE.report
"""
import math
import struct
import sys
from decimal import ROUND_HALF_UP, Decimal
from fractions import Fraction

# ---------------------------------------------------------------- editing


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def edit_f(value, w, d, sig=16):
    if value is None or math.isinf(value) or math.isnan(value) or abs(value) >= 10.0 ** w:
        return '*' * w
    exact = Decimal(abs(value))
    if exact == 0:
        q = Decimal(0)
    else:
        point = exact.adjusted() + 1  # digits before the point
        keep = min(point + d, sig)
        if keep < 0:
            q = Decimal(0)
        else:
            q = exact.scaleb(keep - point).quantize(Decimal(1), ROUND_HALF_UP).scaleb(point - keep)
    text = format(q.quantize(Decimal(1).scaleb(-d)), 'f')
    if text.startswith('0.'):
        text = text[1:]
    if value < 0 and exact != 0 and exact >= Decimal(10) ** (-d - 1):
        text = '-' + text
    return ('*' * w) if len(text) > w else text.rjust(w)


def add32(total, term):
    """A 32-bit running sum; beyond the 32-bit range it holds an infinity."""
    if math.isinf(total):
        return total
    t = total + term
    if abs(t) >= (2 - 2 ** -24) * 2.0 ** 127:
        return math.copysign(math.inf, t)
    return f32(t)


def edit_i(v, w):
    t = str(v)
    return '*' * w if len(t) > w else t.rjust(w)


def message_real(v):
    a = abs(v)
    if 1 <= a < 1e7:
        return edit_f(v, 24, 15)
    if a == 0:
        return '0.000000000000000E+000'.rjust(24)
    e = Decimal(a).adjusted()
    m = (Decimal(a).scaleb(-e)).quantize(Decimal('1.000000000000000'), ROUND_HALF_UP)
    if m >= 10:
        m, e = m / 10, e + 1
    t = '%sE%s%03d' % (m, '-' if e < 0 else '+', abs(e))
    return (('-' if v < 0 else '') + t).rjust(24)


def message(*items):
    """A MessageLine: texts as they stand, integers in 11 columns, reals in 24."""
    s = ''
    for it in items:
        if isinstance(it, str):
            s += it
        elif isinstance(it, int):
            s += edit_i(it, 11)
        else:
            s += message_real(it)
    out = []
    while True:
        out.append(' ' + s[:79])
        s = s[79:]
        if not s:
            return out


SEP = ['', ' ' + '-' * 79]

# ---------------------------------------------------------- decomposition


def round_bits(fr, bits=64):
    """fr rounded to a significand of `bits` bits, to nearest, ties to even."""
    if fr == 0:
        return fr
    a = abs(fr)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    scale = Fraction(2) ** (bits - 1 - e)
    m = a * scale
    q, r = divmod(m.numerator, m.denominator)
    if 2 * r > m.denominator or (2 * r == m.denominator and q % 2 == 1):
        q += 1
    out = Fraction(q) / scale
    return out if fr > 0 else -out


def ext_unchanged(ref, x):
    """ref + x, formed with a 64-bit significand, equals ref."""
    return round_bits(Fraction(ref) + Fraction(x)) == Fraction(ref)


def givens(a, b):
    if abs(a) > abs(b):
        u = a + a
        v = b / u
        r = u * math.sqrt(0.25 + v * v)
        c = a / r
        s = v * (c + c)
    elif b != 0:
        u = b + b
        v = a / u
        r = u * math.sqrt(0.25 + v * v)
        s = b / r
        c = v * (s + s)
    else:
        c, s, r = 1.0, 0.0, 0.0
    return c, s, r


def rot(c, s, x, y):
    return c * x + s * y, c * y - s * x


def householder(mode, p, l1, last, get_u, set_u, up, vectors):
    """vectors: list of (get, set) pairs indexed by element number."""
    if p <= 0 or p >= l1 or l1 > last:
        return up
    cl = abs(get_u(p))
    if mode != 2:
        for i in range(l1, last + 1):
            cl = max(abs(get_u(i)), cl)
        if cl <= 0:
            return up
        rc = 1.0 / cl
        sm = (get_u(p) * rc) ** 2
        for i in range(l1, last + 1):
            sm += (get_u(i) * rc) ** 2
        cl = cl * math.sqrt(sm)
        if get_u(p) > 0:
            cl = -cl
        up = get_u(p) - cl
        set_u(p, cl)
    elif cl <= 0:
        return up
    if not vectors:
        return up
    b = up * get_u(p)
    if b >= 0:
        return up
    b = 1.0 / b
    for get_w, set_w in vectors:
        sm = get_w(p) * up
        for i in range(l1, last + 1):
            sm += get_w(i) * get_u(i)
        if sm != 0:
            sm *= b
            set_w(p, get_w(p) + sm * up)
            for i in range(l1, last + 1):
                set_w(i, get_w(i) + sm * get_u(i))
    return up


def svd(A, m, n, B, nb):
    """A: dict-like 1-based matrix (list of lists, A[i][j]), B likewise.
    Returns S (1-based list); A's leading n x n block holds V; B = U'B."""
    S = [0.0] * (n + 2)
    work1 = [0.0] * (n + 2)
    work2 = [0.0] * (n + 2)
    nk = n
    for j in range(n, 0, -1):
        if all(A[i][j] == 0 for i in range(1, m + 1)):
            if j != nk:
                for i in range(1, m + 1):
                    A[i][j] = A[i][nk]
            A[1][nk] = float(j)
            nk -= 1
    ns = 0
    if nk > 0:
        mk = m
        i = 1
        while i <= n and i < mk:
            zero = A[i][i] == 0 and all(A[i][j] == 0 for j in range(1, nk + 1))
            if not zero:
                i += 1
                continue
            for j in range(1, nb + 1):
                B[i][j], B[mk][j] = B[mk][j], B[i][j]
            for j in range(1, nk + 1):
                A[i][j] = A[mk][j]
            if mk <= nk:
                for j in range(1, nk + 1):
                    A[mk][j] = 0.0
            mk -= 1
        l = min(mk, nk)

        def col(c):
            return (lambda i: A[i][c], lambda i, v: A[i].__setitem__(c, v))

        def row(r):
            return (lambda j: A[r][j], lambda j, v: A[r].__setitem__(j, v))

        def brow_col(c):
            return (lambda i: B[i][c], lambda i, v: B[i].__setitem__(c, v))

        for j in range(1, l + 1):
            if j < mk:
                gu, su = col(j)
                t = householder(1, j, j + 1, mk, gu, su, 0.0, [col(c) for c in range(j + 1, nk + 1)])
                householder(2, j, j + 1, mk, gu, su, t, [brow_col(c) for c in range(1, nb + 1)])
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
            S[ns] = 0.0
            work1[ns] = A[mk][mk + 1]
        for i in range(nk, 0, -1):
            if i <= min(mk, nk - 2):
                gu, su = row(i)
                householder(2, i + 1, i + 2, nk, gu, su, work2[i], [col(c) for c in range(i + 1, nk + 1)])
            for j in range(1, nk + 1):
                A[i][j] = 0.0
            A[i][i] = 1.0
        status = qrbd(S, work1, ns, A, nk, B, nb)
        if status > 128:
            return S, status
        if status == 33:
            t = 0.0 if S[1] == 0 else S[min(m, n)] / S[1]
            if not ext_unchanged(100.0, t):
                status = 0
    else:
        status = 0
    if min(m, n) > ns:
        status = 33
    for j in range(ns + 1, nk + 1):
        S[j] = 0.0
    if nk < n:
        for k in range(nk + 1, n + 1):
            S[k] = A[1][k]
            for i in range(1, nk + 1):
                A[i][k] = 0.0
        for k in range(nk + 1, n + 1):
            i = int(S[k])
            S[k] = 0.0
            for j in range(1, n + 1):
                A[k][j] = A[i][j]
                A[i][j] = 0.0
            A[i][k] = 1.0
    return S, status


def qrbd(q, e, n, V, rows, B, nb):
    if n <= 0:
        return 0
    e[1] = 0.0
    dnorm = max(abs(q[j]) + abs(e[j]) for j in range(1, n + 1))
    neg = lambda x: ext_unchanged(dnorm, x)
    sweeps = 0
    failed = False
    for k in range(n, 0, -1):
        while True:
            if k > 1 and neg(q[k]):
                cs, sn = 0.0, -1.0
                for i in range(k - 1, 0, -1):
                    f = -sn * e[i + 1]
                    e[i + 1] = cs * e[i + 1]
                    cs, sn, q[i] = givens(q[i], f)
                    for r in range(1, rows + 1):
                        V[r][i], V[r][k] = rot(cs, sn, V[r][i], V[r][k])
            l = k
            while l >= 1:
                if neg(e[l]):
                    break
                if neg(q[l - 1]):
                    cs, sn = 0.0, -1.0
                    for i in range(l, k + 1):
                        f = -sn * e[i]
                        e[i] = cs * e[i]
                        if neg(f):
                            break
                        cs, sn, q[i] = givens(q[i], f)
                        for c in range(1, nb + 1):
                            B[i][c], B[l - 1][c] = rot(cs, sn, B[i][c], B[l - 1][c])
                    break
                l -= 1
            z = q[k]
            if l == k:
                break
            x, y, g, h = q[l], q[k - 1], e[k - 1], e[k]
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y)
            g = abs(f) if abs(f) >= 8.507059173023461e37 else math.sqrt(1 + f * f)
            t = f + g if f >= 0 else f - g
            f = ((x - z) * (x + z) + h * (y / t - h)) / x
            cs, sn = 1.0, 1.0
            for i in range(l + 1, k + 1):
                g = e[i]
                y = q[i]
                h = sn * g
                g = cs * g
                cs, sn, f = givens(f, h)
                e[i - 1] = f
                f = x * cs + g * sn
                g = -x * sn + g * cs
                h = y * sn
                y = y * cs
                for r in range(1, rows + 1):
                    V[r][i - 1], V[r][i] = rot(cs, sn, V[r][i - 1], V[r][i])
                cs, sn, f = givens(f, h)
                q[i - 1] = f
                f = cs * g + sn * y
                x = -sn * g + cs * y
                for c in range(1, nb + 1):
                    B[i - 1][c], B[i][c] = rot(cs, sn, B[i - 1][c], B[i][c])
            e[l] = 0.0
            e[k] = f
            q[k] = x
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
            for c in range(1, nb + 1):
                B[i - 1][c], B[best][c] = B[best][c], B[i - 1][c]
            for r in range(1, rows + 1):
                V[r][i - 1], V[r][best] = V[r][best], V[r][i - 1]
    if failed:
        return 129
    t = 0.0 if q[1] == 0 else q[n] / q[1]
    return 33 if ext_unchanged(100.0, t) else 0


# ----------------------------------------------------------------- model


class State:
    def __init__(self):
        self.nr = self.nc = self.ng = self.ndim = 0
        z3 = lambda v: [[[v] * 11 for _ in range(21)] for _ in range(21)]
        self.f = z3(0.0)       # f[i][j][k]
        self.w = z3(1.0)
        self.rw = [[1.0] * 11 for _ in range(21)]
        self.cw = [[1.0] * 11 for _ in range(21)]
        self.rflag = [1] * 11
        self.cflag = [1] * 11
        self.phi_f = [0] * 11
        self.mu_f = [0] * 11
        self.nu_f = [0] * 11
        self.row_restricted = self.col_restricted = 0
        self.options = set()
        self.tol = struct.unpack('f', struct.pack('f', 0.001))[0]
        self.maxit = 1000
        self.table = self.data = self.model = False
        self.const = [0.0] * 11
        self.rt = [[0.0] * 11 for _ in range(21)]
        self.ct = [[0.0] * 11 for _ in range(21)]
        self.phi = [[0.0] * 11 for _ in range(11)]        # phi[m][k]
        self.mu = [[[0.0] * 11 for _ in range(11)] for _ in range(21)]  # mu[i][m][k]
        self.nu = [[[0.0] * 11 for _ in range(11)] for _ in range(21)]
        self.maxdif = 0.0
        self.warnings = 0

    def cells(self):
        for k in range(1, self.ng + 1):
            for j in range(1, self.nc + 1):
                for i in range(1, self.nr + 1):
                    yield i, j, k

    def fitted(self):
        F = {}
        for i, j, k in self.cells():
            s = 0.0
            for m in range(1, self.ndim + 1):
                s += self.mu[i][m][k] * self.nu[j][m][k] * self.phi[m][k]
            F[i, j, k] = self.w[i][j][k] * math.exp(self.ct[j][k] + self.const[k] + self.rt[i][k] + s)
            if abs(F[i, j, k]) > 1.7976931348623157e308:
                F[i, j, k] = math.inf
        return F


def starting_values(st):
    nr, nc, ng, nd = st.nr, st.nc, st.ng, st.ndim
    floor = math.log(0.001)
    for k in range(1, ng + 1):
        L = [[0.0] * 21 for _ in range(21)]
        for j in range(1, nc + 1):
            for i in range(1, nr + 1):
                v = st.f[i][j][k]
                L[i][j] = math.log(v) if v > 0.001 else floor
        rs = [0.0] * 21
        cs = [0.0] * 21
        tot = 0.0
        for j in range(1, nc + 1):
            for i in range(1, nr + 1):
                rs[i] += L[i][j]
                cs[j] += L[i][j]
                tot += L[i][j]
        if nr * nc == 0:  # nothing to average: all effects 0
            st.const[k] = 0.0
            continue
        c = tot / (nr * nc)
        st.const[k] = c
        for i in range(1, nr + 1):
            st.rt[i][k] = rs[i] / nc - c
        for j in range(1, nc + 1):
            st.ct[j][k] = cs[j] / nr - c
        if nd < 1:
            continue
        Z = [[0.0] * 21 for _ in range(21)]
        for j in range(1, nc + 1):
            for i in range(1, nr + 1):
                Z[i][j] = (L[i][j] - (st.ct[j][k] + c + st.rt[i][k])) * math.sqrt(st.rw[i][k]) * math.sqrt(st.cw[j][k])
        U = [[1.0 if a == b else 0.0 for b in range(21)] for a in range(21)]
        S, _ = svd(Z, nr, nc, U, nr)
        for m in range(1, nd + 1):
            st.phi[m][k] = S[m]
            for i in range(1, nr + 1):
                st.mu[i][m][k] = U[m][i] / math.sqrt(st.rw[i][k])
        for j in range(1, nc + 1):
            for m in range(1, nd + 1):
                st.nu[j][m][k] = Z[j][m] / math.sqrt(st.cw[j][k])
    if nd < 1:
        return
    N = [0.0] * 11
    for k in range(1, ng + 1):
        for j in range(1, nc + 1):
            for i in range(1, nr + 1):
                if st.w[i][j][k] > 0:
                    N[k] += st.f[i][j][k]
    T = sum(N[1:ng + 1])
    share = [(N[k] / T if T != 0 else 1.0 / ng) for k in range(ng + 1)]
    for m in range(1, nd + 1):
        mu_r, nu_r = st.mu_f[m] == 1, st.nu_f[m] == 1
        # Later groups' vectors are turned to agree with group 1's.
        for k in range(2, ng + 1):
            if mu_r and sum(st.mu[i][m][k] * st.mu[i][m][1] * st.rw[i][k] for i in range(1, nr + 1)) < 0:
                for i in range(1, nr + 1):
                    st.mu[i][m][k] = -st.mu[i][m][k]
                for j in range(1, nc + 1):
                    st.nu[j][m][k] = -st.nu[j][m][k]
            if nu_r and sum(st.nu[j][m][k] * st.nu[j][m][1] * st.cw[j][k] for j in range(1, nc + 1)) < 0:
                for j in range(1, nc + 1):
                    st.nu[j][m][k] = -st.nu[j][m][k]
                if mu_r:
                    st.phi[m][k] = -st.phi[m][k]
                else:
                    for i in range(1, nr + 1):
                        st.mu[i][m][k] = -st.mu[i][m][k]
        if mu_r:
            for i in range(1, nr + 1):
                a = sum(share[k] * st.mu[i][m][k] for k in range(1, ng + 1))
                for k in range(1, ng + 1):
                    st.mu[i][m][k] = a
        if nu_r:
            for j in range(1, nc + 1):
                a = sum(share[k] * st.nu[j][m][k] for k in range(1, ng + 1))
                for k in range(1, ng + 1):
                    st.nu[j][m][k] = a
        if st.phi_f[m] == 1:
            a = sum(share[k] * st.phi[m][k] for k in range(1, ng + 1))
            for k in range(1, ng + 1):
                st.phi[m][k] = a


def finite(G):
    return all(not math.isinf(v) for v in G.values())


def update_main(st, rows):
    G = st.fitted()
    if not finite(G):
        return False
    n = st.nr if rows else st.nc
    O = [[0.0] * 11 for _ in range(21)]
    E = [[0.0] * 11 for _ in range(21)]
    for i, j, k in st.cells():
        if st.w[i][j][k] > 0:
            a = i if rows else j
            O[a][k] += st.f[i][j][k]
            E[a][k] += G[i, j, k]
    tau = st.rt if rows else st.ct
    for k in range(1, st.ng + 1):
        for a in range(1, n + 1):
            if E[a][k] != 0:
                tau[a][k] += (O[a][k] - E[a][k]) / E[a][k]
    return True


def update_scores(st, rows):
    G = st.fitted()
    if not finite(G):
        return False
    X, Y = (st.mu, st.nu) if rows else (st.nu, st.mu)
    flags = st.mu_f if rows else st.nu_f
    n1, n2 = (st.nr, st.nc) if rows else (st.nc, st.nr)
    for k in range(1, st.ng + 1):
        for m in range(1, st.ndim + 1):
            groups = range(1, st.ng + 1) if flags[m] == 1 else [k]
            for a in range(1, n1 + 1):
                num = den = 0.0
                for b in range(1, n2 + 1):
                    i, j = (a, b) if rows else (b, a)
                    for g in groups:
                        if st.w[i][j][g] > 0:
                            num += (st.f[i][j][g] - G[i, j, g]) * Y[b][m][g] * st.phi[m][g]
                            den += Y[b][m][g] ** 2 * G[i, j, g] * st.phi[m][g] ** 2
                if den != 0:
                    X[a][m][k] += num / den
    return True


def update_phi(st):
    G = st.fitted()
    if not finite(G):
        return False
    for k in range(1, st.ng + 1):
        for m in range(1, st.ndim + 1):
            groups = range(1, st.ng + 1) if st.phi_f[m] == 1 else [k]
            num = den = 0.0
            for j in range(1, st.nc + 1):
                for i in range(1, st.nr + 1):
                    for g in groups:
                        if st.w[i][j][g] > 0:
                            num += (st.f[i][j][g] - G[i, j, g]) * st.mu[i][m][g] * st.nu[j][m][g]
                            den += st.mu[i][m][g] ** 2 * st.nu[j][m][g] ** 2 * G[i, j, g]
            if den != 0:
                st.phi[m][k] += num / den
    return True


def center(st):
    for k in range(1, st.ng + 1):
        sr = sum(st.rw[i][k] for i in range(1, st.nr + 1))
        sc = sum(st.cw[j][k] for j in range(1, st.nc + 1))
        for m in range(1, st.ndim + 1):
            A = sum(st.mu[i][m][k] * st.rw[i][k] for i in range(1, st.nr + 1))
            B = sum(st.nu[j][m][k] * st.cw[j][k] for j in range(1, st.nc + 1))
            a, b, p = A / sr, B / sc, st.phi[m][k]
            for i in range(1, st.nr + 1):
                st.rt[i][k] += st.mu[i][m][k] * p * b
                st.mu[i][m][k] -= a
            for j in range(1, st.nc + 1):
                st.ct[j][k] += st.nu[j][m][k] * p * a
                st.nu[j][m][k] -= b
            st.const[k] -= p * A / sr * B / sc


def normalize(st, rows):
    X = st.mu if rows else st.nu
    V = st.rw if rows else st.cw
    flags = st.mu_f if rows else st.nu_f
    skip = (7 if rows else 8) in st.options
    n, nd = (st.nr if rows else st.nc), st.ndim
    restricted = [m for m in range(1, nd + 1) if flags[m] == 1]
    for k in range(1, st.ng + 1):
        ip = lambda m, p: sum(X[a][m][k] * X[a][p][k] * V[a][k] for a in range(1, n + 1))

        def norm(m):
            s = math.sqrt(sum(V[a][k] * X[a][m][k] ** 2 for a in range(1, n + 1)))
            if s != 0:
                for a in range(1, n + 1):
                    X[a][m][k] /= s

        if nd == 1 or not restricted or len(restricted) == nd:
            norm(1)
            for m in range(2, nd + 1):
                if not skip:
                    c = [ip(m, p) for p in range(1, m)]
                    for p in range(1, m):
                        for a in range(1, n + 1):
                            X[a][m][k] -= c[p - 1] * X[a][p][k]
                norm(m)
        else:
            for m in restricted:
                norm(m)
            R = restricted[-1]
            for m in range(1, nd + 1):
                if m == R:
                    continue
                if not skip:
                    c = ip(m, R)
                    for a in range(1, n + 1):
                        X[a][m][k] -= c * X[a][R][k]
                norm(m)


def fit(st):
    """Returns the cycle count (above maxit when the cycles ran out), the
    trace lines, and leaves the fitted counts in st.F."""
    starting_values(st)
    trace = []
    nxt = 10
    prev = None
    cycle = 1
    converged = False
    while cycle <= st.maxit:
        # Fitted counts beyond the range of a 64-bit real end the cycles.
        ok = update_main(st, True) and update_main(st, False)
        if ok and st.ndim >= 1:
            ok = update_scores(st, True) and update_scores(st, False)
            if ok:
                center(st)
                normalize(st, True)
                normalize(st, False)
                ok = update_phi(st)
        F = st.fitted() if ok else None
        if not ok or not finite(F):
            cycle = st.maxit + 1
            break
        if cycle > 1:
            st.maxdif = max([abs(F[c] - prev[c]) for c in F] or [0.0])
            if st.maxdif <= st.tol:
                converged = True
                st.F = F
                break
        prev = F
        if cycle == nxt:
            if 1 not in st.options:
                if not trace:
                    trace.append(' *********  ITERATION DETAIL  *********')
                trace.append(' CYCLE = %s     MAX DIF = %s' % (edit_i(cycle, 5), edit_f(st.maxdif, 10, 5)))
            nxt += 10
        cycle += 1
    if not converged:
        st.F = st.fitted()
    return cycle, converged, trace


# ---------------------------------------------------------------- report

# At a maximum-likelihood fit the fitted row and column totals of every group
# equal the observed ones up to about what the last cycle still changed (at
# most the tolerance per cell), times a factor that grows as the convergence
# slows.  A gap beyond GAP_FACTOR times the tolerance per cell (and beyond
# 1E-9 of the total) marks a fixed point of the cycles that is not a fit.
GAP_FACTOR = 400.0


def totals_differ(st):
    """Some row or column total of the final fitted counts, over the cells of
    positive weight, differs from the observed one beyond the bound."""
    for k in range(1, st.ng + 1):
        lines = [[(i, j) for j in range(1, st.nc + 1)] for i in range(1, st.nr + 1)]
        lines += [[(i, j) for i in range(1, st.nr + 1)] for j in range(1, st.nc + 1)]
        for cells in lines:
            taking = [(i, j) for i, j in cells if st.w[i][j][k] > 0]
            O = sum(st.f[i][j][k] for i, j in taking)
            E = sum(st.F[i, j, k] for i, j in taking)
            if math.isinf(O) or math.isinf(E):
                continue
            if abs(O - E) > max(GAP_FACTOR * st.tol * len(taking), 1e-9 * abs(O)):
                return True
    return False



def report_analysis(st):
    out = [' ' + '-' * 79]
    out += message('TABLE HAS ', st.nr, ' ROWS, ', st.nc, ' COLUMNS AND ', st.ng, ' GROUPS.')
    out += message(' ')
    out += message('NUMBER OF DIMENSIONS REQUESTED = ', st.ndim)
    out += message('NUMBER OF ITERATIONS REQUESTED = ', st.maxit)
    out += message('TOLERANCE LEVEL REQUESTED = ', float(st.tol))
    out += message(' ')
    if st.ndim >= 1:
        out.append(' RESTRICTIONS REQUESTED:  DIMENSION      PHI    MU    NU')
        for m in range(1, st.ndim + 1):
            out.append(' ' * 32 + edit_i(m, 3) + ' ' * 7 + edit_i(st.phi_f[m], 2) + ' ' * 4 +
                       edit_i(st.mu_f[m], 2) + ' ' * 4 + edit_i(st.nu_f[m], 2))
    out.append(' ' + '-' * 79)
    cycle, converged, trace = fit(st)
    out += trace
    if not converged:
        out.append(' WARNING: THE PROGRAM DID NOT CONVERGE IN%s CYCLES' % edit_i(st.maxit, 5))
    F = st.F
    nr, nc, ng, nd = st.nr, st.nc, st.ng, st.ndim
    # fit statistics, 32-bit running sums
    X2, G2 = {}, {}
    for k in range(1, ng + 1):
        x = g = 0.0
        for j in range(1, nc + 1):
            for i in range(1, nr + 1):
                f, Fi = st.f[i][j][k], F[i, j, k]
                if Fi > 0 and st.w[i][j][k] > 0 and math.isinf(Fi):
                    x = math.inf
                    if f > 0.001:
                        g = -math.inf
                elif Fi > 0 and st.w[i][j][k] > 0:
                    x = add32(x, (f - Fi) ** 2 / Fi)
                    if f > 0.001:
                        g = add32(g, f * math.log(f / Fi))
        X2[k], G2[k] = x, 2 * g
    X2[ng + 1] = sum(X2[k] for k in range(1, ng + 1))
    G2[ng + 1] = sum(G2[k] for k in range(1, ng + 1))
    if 2 not in st.options:
        out += SEP
        out.append(' GROUP  ROW  COL      OBSERVED            EXPECTED           STD RESID')
        out.append('')
        for k in range(1, ng + 1):
            for i in range(1, nr + 1):
                for j in range(1, nc + 1):
                    f, Fi = st.f[i][j][k], F[i, j, k]
                    res = -math.inf if math.isinf(Fi) else (f - Fi) / Fi ** 0.5 if Fi > 0 else 0.0
                    out.append('   %s  %s  %s %s     %s     %s' % (edit_i(k, 3), edit_i(i, 3), edit_i(j, 3),
                               edit_f(f, 13, 2), edit_f(Fi, 15, 4), edit_f(res, 15, 4)))
        out.append('')
    if 4 in st.options:
        out += SEP
        out.append(' GROUP  ROW  COL          WEIGHTS        OBS/WEIGHTS')
        out.append('')
        for k in range(1, ng + 1):
            for i in range(1, nr + 1):
                for j in range(1, nc + 1):
                    w = st.w[i][j][k]
                    head = '   %s  %s  %s  %s' % (edit_i(k, 3), edit_i(i, 3), edit_i(j, 3), edit_f(w, 15, 4))
                    out.append(head + ('     ' + edit_f(st.f[i][j][k] / w, 15, 4) if w != 0 else ' ' * 10 + '*' * 10))
    pos = lambda i, j, k: st.w[i][j][k] > 0
    R = {(i, k): sum(st.f[i][j][k] for j in range(1, nc + 1) if pos(i, j, k)) for i in range(1, nr + 1) for k in range(1, ng + 1)}
    C = {(j, k): sum(st.f[i][j][k] for i in range(1, nr + 1) if pos(i, j, k)) for j in range(1, nc + 1) for k in range(1, ng + 1)}
    M = {(i, j): sum(st.f[i][j][k] for k in range(1, ng + 1) if pos(i, j, k)) for i in range(1, nr + 1) for j in range(1, nc + 1)}
    Nk = {k: sum(R[i, k] for i in range(1, nr + 1)) for k in range(1, ng + 1)}
    Ri = {i: sum(M[i, j] for j in range(1, nc + 1)) for i in range(1, nr + 1)}
    Cj = {j: sum(M[i, j] for i in range(1, nr + 1)) for j in range(1, nc + 1)}
    N = sum(M[i, j] for i in range(1, nr + 1) for j in range(1, nc + 1))
    prop = lambda v: v / N if N != 0 else None
    if 3 in st.options:
        if ng >= 2:
            out += SEP + [' ROW    COL           MARGINALS          PROPORTIONS', '']
            for i in range(1, nr + 1):
                for j in range(1, nc + 1):
                    out.append(' %s    %s     %s      %s' % (edit_i(i, 3), edit_i(j, 3), edit_f(M[i, j], 15, 4), edit_f(prop(M[i, j]), 15, 8)))
            for title, table, n in (('ROW', R, nr), ('COL', C, nc)):
                out += SEP + [' GROUP  %s           MARGINALS          PROPORTIONS' % title, '']
                for k in range(1, ng + 1):
                    for a in range(1, n + 1):
                        out.append('   %s  %s     %s      %s' % (edit_i(k, 3), edit_i(a, 3), edit_f(table[a, k], 15, 4), edit_f(prop(table[a, k]), 15, 8)))
        for title, table, n in (('ROW        ROW', Ri, nr), ('COL        COL', Cj, nc)):
            out += SEP + [' %s MARGINAL TOTALS          PROPORTIONS' % title, '']
            for a in range(1, n + 1):
                out.append(' %s            %s      %s' % (edit_i(a, 3), edit_f(table[a], 15, 4), edit_f(prop(table[a]), 15, 8)))
        if ng >= 2:
            out += SEP + [' GROUP    GROUP MARGINAL TOTALS          PROPORTIONS', '']
            for k in range(1, ng + 1):
                out.append('   %s          %s      %s' % (edit_i(k, 3), edit_f(Nk[k], 15, 4), edit_f(prop(Nk[k]), 15, 8)))
        out += ['', '', ' TOTAL SAMPLE SIZE = ' + edit_f(N, 20, 4)]
    out += SEP
    if ng >= 2:
        out += [' GOODNESS OF FIT INFORMATION FOR GROUPS', '']
        for k in range(1, ng + 1):
            dev = sum(abs(st.f[i][j][k] - F[i, j, k]) for i in range(1, nr + 1) for j in range(1, nc + 1) if pos(i, j, k))
            zk = sum(1 for i in range(1, nr + 1) for j in range(1, nc + 1) if not pos(i, j, k))
            df = (nr - nd - 1) * (nc - nd - 1) - zk
            out += [' GROUP = ' + edit_i(k, 3), '',
                    ' ' * 15 + 'LIKELIHOOD RATIO CHI-SQUARE = ' + edit_f(G2[k], 20, 5),
                    ' ' * 15 + '         PEARSON CHI-SQUARE = ' + edit_f(X2[k], 20, 5),
                    ' ' * 15 + '         DEGREES OF FREEDOM = ' + edit_i(df, 20),
                    ' ' * 15 + '     INDEX OF DISSIMILARITY = ' + edit_f(dev / (2 * Nk[k]) if Nk[k] else None, 20, 5), '']
    dev = sum(abs(st.f[i][j][k] - F[i, j, k]) for k in range(1, ng + 1) for i in range(1, nr + 1) for j in range(1, nc + 1) if pos(i, j, k))
    out += [' GOODNESS OF FIT INFORMATION FOR FULL TABLE', '',
            ' LIKELIHOOD RATIO CHI-SQUARE = ' + edit_f(G2[ng + 1], 20, 5),
            '          PEARSON CHI-SQUARE = ' + edit_f(X2[ng + 1], 20, 5),
            '      INDEX OF DISSIMILARITY = ' + edit_f(dev / (2 * N) if N else None, 20, 5), '']
    out += SEP
    if converged:
        out += ['', ' CONVERGENCE ON CYCLE%s     MAX DIF = %s' % (edit_i(cycle, 5), edit_f(st.maxdif, 7, 5))]
        if totals_differ(st):
            st.warnings += 1
            out += [' ++WARNING', '   THE FITTED ROW OR COLUMN TOTALS DIFFER FROM THE OBSERVED ONES:',
                    '   THE CYCLES STOPPED AT A POINT THAT IS NOT A MAXIMUM-LIKELIHOOD FIT.',
                    '   OPTIONS 7 AND 8 FIT WITHOUT MAKING THE DIMENSIONS ORTHOGONAL.', ' ++WARNING']
    out += SEP
    out += parameters(st)
    return out


def parameters(st):
    nr, nc, ng, nd = st.nr, st.nc, st.ng, st.ndim
    blank = '  '
    out = ['1ESTIMATED MODEL PARAMETERS', '', '', ' GROUP          CONSTANT TAU', '']
    for k in range(1, ng + 1):
        out.append('   %s          %s' % (edit_i(k, 3), edit_f(st.const[k], 12, 6)))
    for name, tau, n in (('ROW', st.rt, nr), ('COL', st.ct, nc)):
        out += SEP + [' GROUP     %s          %s TAU-S' % (name, name)]
        for k in range(1, ng + 1):
            out.append(blank)
            for a in range(1, n + 1):
                out.append('   %s     %s       %s' % (edit_i(k, 3), edit_i(a, 3), edit_f(tau[a][k], 12, 6)))
    if nd >= 1:
        out += SEP + [' GROUP     DIMENSION             PHI']
        for k in range(1, ng + 1):
            out.append(blank)
            for m in range(1, nd + 1):
                out.append('   %s           %s    %s' % (edit_i(k, 3), edit_i(m, 3), edit_f(st.phi[m][k], 12, 6)))
        for name, sc, n in (('ROW', st.mu, nr), ('COL', st.nu, nc)):
            label = 'ROW SCORE(MU)' if name == 'ROW' else 'COL SCORE(NU)'
            out += SEP + [' GROUP   DIMENSION   %s     %s     ADJUSTED %s SCORE' % (name, label, name)]
            for k in range(1, ng + 1):
                out.append(blank)
                for m in range(1, nd + 1):
                    out.append(blank)
                    for a in range(1, n + 1):
                        v = sc[a][m][k]
                        out.append('   %s         %s   %s      %s           %s' % (
                            edit_i(k, 3), edit_i(m, 3), edit_i(a, 3), edit_f(v, 12, 6),
                            edit_f(v * math.sqrt(st.phi[m][k]), 12, 6)))
    out += ['', ' ' + '=' * 79]
    return out


# ------------------------------------------------------------ statements


def numbers(lines, count, conv=float):
    vals = []
    while len(vals) < count:
        if not lines:
            raise EOFError
        for t in lines.pop(0).replace(',', ' ').split():
            r, _, v = t.rpartition('*')
            vals += [conv(v.replace('D', 'E'))] * (int(r) if r else 1)
    return vals[:count]


def fixed_columns(source, fmt, count):
    """Values in fixed columns by a format of the form (nFw.d)."""
    layout = fmt.strip('()').upper()
    n, _, rest = layout.partition('F')
    n = int(n or 1)
    w = int(rest.split('.')[0])
    vals = []
    while len(vals) < count:
        rec = source.pop(0).ljust(n * w)
        for c in range(n):
            if len(vals) < count:
                field = rec[c * w:(c + 1) * w].replace(' ', '')
                vals.append(float(field) if field else 0.0)
    return vals


def run(cmd_lines):
    out = ['', '', ' MORDAVIX, VERSION 3.00A', ' RELEASE DATE FOR VERSION 3.00A:  JULY 1988', '', '',
           ' PROG QUORVA ANALYSIS MODULE (VERSION 3.00A)', '',
           ' SYSTEM DATE AND TIME:  00-00-0000    00:00:00', '', '', '']
    st = State()
    errors = warnings = 0
    # Statement lines are cut at column 80; value records are read whole.
    lines = [l.rstrip('\n') for l in cmd_lines]
    err = None
    fmt = 'FREE'
    E1 = ['  END-OF-FILE ENCOUNTERED BEFORE FINISH STATEMENT.', '  INPUT COMMAND FILE MAY BE CORRUPT.',
          '  ALSO CHECK ANY FILES REFERENCED BY INPUT COMMAND FILE.']
    finished = False
    try:
        while lines:
            line = lines.pop(0)[:80].ljust(80)
            kw = line[:3]
            if kw == 'FIN':
                finished = True
                break
            if kw == 'TIT':
                out.append('1' + line[5:80])
            elif kw == 'FOR':
                fmt = line[7:].strip()
            elif kw == 'COM':
                out += ['', line[7:80]]
            elif kw == 'TOL':
                st.tol = float(line[9:].strip() or 0)
            elif kw == 'ITE':
                st.maxit = int(line[10:].strip() or 0)
            elif kw == 'OPT':
                st.options = {int(ch) for ch in line[7:] if ch in '123456789'}
            elif kw == 'TAB':
                toks = [int(t) for t in line[5:].split()]
                dims = [st.nr, st.nc, st.ng]
                for n, t in enumerate(toks[:3]):
                    dims[n] = t
                st.nr, st.nc, st.ng = dims
                st.table = True
                if st.nr > 20 or st.nc > 20 or st.ng > 10:
                    err = ['  MAXIMUM NUMBER OF ROWS OR COLUMNS CANNOT EXCEED 20.', '  MAXIMUM NUMBER OF LAYERS OR GROUPS CANNOT EXCEED 10.']
                elif min(dims) < 0:
                    err = ['  NUMBER OF ROWS, COLUMNS OR GROUPS CANNOT BE NEGATIVE.']
            elif kw in ('DAT', 'WEI'):
                if not st.table:
                    err = ['  DATA STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT.' if kw == 'DAT' else '  WEIGHTS SPECIFIED BEFORE TABLE DIMENSIONS.']
                else:
                    target = st.f if kw == 'DAT' else st.w
                    st.data = st.data or kw == 'DAT'
                    count = st.nr * st.nc * st.ng
                    name = line[4 if kw == 'DAT' else 7:].strip()
                    source = lines
                    if name:
                        with open(name) as data_file:
                            source = [l.rstrip('\n') for l in data_file]
                    if kw == 'DAT' and fmt != 'FREE':
                        vals = fixed_columns(source, fmt, count)
                    else:
                        vals = numbers(source, count)
                    n = 0
                    for k in range(1, st.ng + 1):
                        for i in range(1, st.nr + 1):
                            for j in range(1, st.nc + 1):
                                target[i][j][k] = vals[n]
                                n += 1
            elif kw in ('RWT', 'CWT'):
                rows = kw == 'RWT'
                if not st.data:
                    err = ['  RWTS SPECIFIED BEFORE DATA.' if rows else '  CWTS SPECIFIED BEFORE DATA.']
                else:
                    flags = st.rflag if rows else st.cflag
                    restricted = st.row_restricted if rows else st.col_restricted
                    weights = st.rw if rows else st.cw
                    n = st.nr if rows else st.nc
                    got = numbers(lines, 1 if restricted == 1 else st.ng, int)
                    flags[1:1 + len(got)] = got
                    for k in range(1, st.ng + 1):
                        if restricted == 1:
                            vals = [1.0] * n if flags[1] == 1 else (numbers(lines, n) if k == 1 else [weights[a][1] for a in range(1, n + 1)])
                        else:
                            vals = [1.0] * n if flags[k] == 1 else numbers(lines, n)
                        for a in range(1, n + 1):
                            weights[a][k] = vals[a - 1]
            elif kw == 'MOD':
                st.model = True
                st.ndim = int(line[5:].strip() or 0)
                if not 0 <= st.ndim <= 10:
                    err = ['  AN INVALID MODEL WAS DETECTED.'] + message('  NUMBER OF DIMENSIONS REQUESTED (=', st.ndim, ') IS OUT OF VALID RANGE (0-10).')
                    err = [err[0]] + [l[1:] for l in err[1:]]
            elif kw == 'RES':
                if not st.model or st.ndim < 1:
                    err = [' RESTRICT COMMAND FOUND BEFORE MODEL STATEMENT', ' OR INDEPENDENCE MODEL REQUESTED.']
                else:
                    st.row_restricted = st.col_restricted = 0
                    for m in range(1, st.ndim + 1):
                        st.phi_f[m], st.mu_f[m], st.nu_f[m] = numbers(lines, 3, int)
                        st.row_restricted |= st.mu_f[m] == 1
                        st.col_restricted |= st.nu_f[m] == 1
            elif kw == 'EXE':
                if not st.model:
                    err = ['  EXECUTE STATEMENT ENCOUNTERED BEFORE MODEL STATEMENT.']
                elif st.ndim >= 1 and st.ndim > min(st.nr, st.nc) - 1:
                    err = ['  AN INVALID MODEL WAS DETECTED.',
                           message('  NUMBER OF DIMENSIONS REQUESTED (=', st.ndim, ') EXCEEDS MIN(ROWS,COLUMNS) - 1.')[0][1:]]
                elif st.ndim >= 1 and any(
                        st.rw[i][k] <= 0 for i in range(1, st.nr + 1) for k in range(1, st.ng + 1)) or st.ndim >= 1 and any(
                        st.cw[j][k] <= 0 for j in range(1, st.nc + 1) for k in range(1, st.ng + 1)):
                    err = ['  ROW AND COLUMN WEIGHTS MUST BE POSITIVE.']
                elif any(st.w[i][j][k] > 0 and st.f[i][j][k] < 0 for i, j, k in st.cells()):
                    err = ['  NEGATIVE OBSERVED COUNTS ARE NOT ALLOWED.']
                else:
                    out += report_analysis(st)
            if err:
                out += [' ++ERROR'] + [' ' + e for e in err] + [' ++ERROR']
                errors += 1
                break
    except EOFError:
        err = E1
    if err is E1 or (not finished and not err):
        out += [' ++ERROR'] + [' ' + e for e in E1] + [' ++ERROR']
        errors += 1
    out += ['', ' ' + '-' * 79, ' PROG QUORVA FINISHED ON  00-00-0000  AT  00:00:00', '',
            ' NUMBER OF ERRORS DETECTED = ' + edit_i(errors, 6),
            ' NUMBER OF WARNINGS ISSUED = ' + edit_i(warnings + st.warnings, 6), ' ' + '-' * 79]
    return out


if __name__ == '__main__':
    with open(sys.argv[1]) as f:
        sys.stdout.write('\n'.join(run(f.readlines())) + '\n')
