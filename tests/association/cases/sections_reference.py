#!/usr/bin/env python3
"""Independent reference for the sections_* cases of quorva.

The statements, the fit and report sections 1 to 5 come from the module's
reference script (../tools/reference.py); this script writes sections 6 to 9
itself, in plain Python from the written rules of the parameter sections:
the parameter page with asterisks for the adjusted scores of a negative
association parameter and a warning for each such group and dimension, the
score cross-products (option 9), the pair statistics (option 5) and the point
contributions (option 6), groups with a negative parameter left out of the
last two, and asterisks wherever a quotient or a root has no value.

    sections_reference.py CASE.cmd > CASE.report
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools'))
import reference  # noqa: E402
from reference import SEP, edit_f, edit_i, message  # noqa: E402

BLANK = '  '
CLOSING = ['', ' ' + '=' * 79]
warnings_written = 0


def negative(st, k):
    return any(st.phi[m][k] < 0 for m in range(1, st.ndim + 1))


def parameter_page(st):
    nr, nc, ng, nd = st.nr, st.nc, st.ng, st.ndim
    out = ['1ESTIMATED MODEL PARAMETERS', '', '', ' GROUP          CONSTANT TAU', '']
    for k in range(1, ng + 1):
        out.append('   ' + edit_i(k, 3) + ' ' * 10 + edit_f(st.const[k], 12, 6))
    for name, tau, n in (('ROW', st.rt, nr), ('COL', st.ct, nc)):
        out += SEP + [' GROUP     ' + name + '          ' + name + ' TAU-S']
        for k in range(1, ng + 1):
            out.append(BLANK)
            for a in range(1, n + 1):
                out.append('   ' + edit_i(k, 3) + ' ' * 5 + edit_i(a, 3) + ' ' * 7 + edit_f(tau[a][k], 12, 6))
    if nd >= 1:
        out += SEP + [' GROUP     DIMENSION             PHI']
        for k in range(1, ng + 1):
            out.append(BLANK)
            for m in range(1, nd + 1):
                out.append('   ' + edit_i(k, 3) + ' ' * 11 + edit_i(m, 3) + ' ' * 4 + edit_f(st.phi[m][k], 12, 6))
        for name, scores, n in (('ROW', st.mu, nr), ('COL', st.nu, nc)):
            out += SEP + [' GROUP   DIMENSION   %s     %s SCORE(%s)     ADJUSTED %s SCORE'
                          % (name, name, 'MU' if name == 'ROW' else 'NU', name)]
            for k in range(1, ng + 1):
                out.append(BLANK)
                for m in range(1, nd + 1):
                    out.append(BLANK)
                    p = st.phi[m][k]
                    for a in range(1, n + 1):
                        v = scores[a][m][k]
                        adjusted = v * math.sqrt(p) if p >= 0 else None
                        out.append('   ' + edit_i(k, 3) + ' ' * 9 + edit_i(m, 3) + ' ' * 3 + edit_i(a, 3) +
                                   ' ' * 6 + edit_f(v, 12, 6) + ' ' * 11 + edit_f(adjusted, 12, 6))
    return out + CLOSING


def negative_warnings(st):
    global warnings_written
    out = []
    for k in range(1, st.ng + 1):
        for m in range(1, st.ndim + 1):
            if st.phi[m][k] < 0:
                warnings_written += 1
                out += [' ++WARNING']
                out += message('  NEGATIVE ASSOCIATION PARAMETER FOR GROUP', k, ' DIMENSION', m, '.')
                out += message('  ADJUSTED SCORES SHOWN AS ASTERISKS; GROUP LEFT OUT OF OPTIONS 5 AND 6.')
                out += [' ++WARNING']
    return out


def grid_lines(G):
    out = [' DIM |   1  |   2  |   3  |   4  |   5  |   6  |   7  |   8  |   9  |  10  |']
    for m in range(1, 11):
        out.append(' ' + '-' * 76)
        out.append(' ' + edit_i(m, 3) + ' ' + ''.join('|' + edit_f(G[m][n], 6, 4) for n in range(1, 11)) + '|')
    return out + [' ' + '-' * 76, '', '']


def cross_products(st):
    out = ['', '', '']
    nd = st.ndim
    for k in range(1, st.ng + 1):
        for name, scores, weights, n in (('ROW SCORES(MU-S)', st.mu, st.rw, st.nr),
                                         ('COL SCORES(NU-S)', st.nu, st.cw, st.nc)):
            G = [[0.0] * 11 for _ in range(11)]
            for m in range(1, nd + 1):
                for q in range(1, nd + 1):
                    for a in range(1, n + 1):
                        G[m][q] += scores[a][m][k] * scores[a][q][k] * weights[a][k]
            out += [' CROSS-DIMENSION CORRELATIONS FOR GROUP' + edit_i(k, 3) + ' ' + name, '']
            out += grid_lines(G)
    return out + SEP


def pair(x, y, w):
    """CORR, DIST, b1, s1, t1, b2, s2, t2; None where there is no value."""
    nd = len(w)
    sxy = sum(w[m] * x[m] * y[m] for m in range(nd))
    sxx = sum(w[m] * x[m] ** 2 for m in range(nd))
    syy = sum(w[m] * y[m] ** 2 for m in range(nd))
    sdd = sum(w[m] * (x[m] - y[m]) ** 2 for m in range(nd))
    corr = sxy / math.sqrt(sxx * syy) if sxx * syy != 0 else None

    def regression(dependent, regressor):
        if regressor == 0:
            return None, None, None
        b = sxy / regressor
        e = max((dependent - sxy * sxy / regressor) / (nd - 1), 0.0)
        s = math.sqrt(e / regressor)
        return b, s, (b / s if s != 0 else None)

    return (corr, math.sqrt(sdd)) + regression(sxx, syy) + regression(syy, sxx)


def pair_line(a, b, values):
    widths = (7, 8, 8, 7, 8, 8, 7, 8)
    return ' ' + edit_i(a, 3) + '  ' + edit_i(b, 3) + ''.join(' ' + edit_f(v, w, 4) for v, w in zip(values, widths))


def pair_heading(p1, p2, l1, l2):
    return ['', ' %s  %s    CORR     DIST   %s  STDERR  T-VALUE   %s  STDERR  T-VALUE' % (p1, p2, l1, l2), '']


def point(scores, a, k, nd):
    return [scores[a][m][k] for m in range(1, nd + 1)]


def pair_statistics(st):
    out = []
    nd = st.ndim
    for k in range(1, st.ng + 1):
        if negative(st, k):
            continue
        w = [st.phi[m][k] for m in range(1, nd + 1)]
        out += ['', '1CORRELATIONS, DISTANCES, AND REGRESSION COEFFICIENTS FOR GROUP = ' + edit_i(k, 3), '']
        out += pair_heading('ROW', 'COL', ' B-COL', ' B-ROW')
        for i in range(1, st.nr + 1):
            for j in range(1, st.nc + 1):
                out.append(pair_line(i, j, pair(point(st.mu, i, k, nd), point(st.nu, j, k, nd), w)))
        for label, scores, n in (('ROW', st.mu, st.nr), ('COL', st.nu, st.nc)):
            out += ['1'] + pair_heading(label, label, 'B-%s1' % label, 'B-%s2' % label)
            for a1 in range(1, n + 1):
                for a2 in range(a1 + 1, n + 1):
                    out.append(pair_line(a1, a2, pair(point(scores, a1, k, nd), point(scores, a2, k, nd), w)))
        out += CLOSING
    return out


def contributions(st):
    out = []
    nd = st.ndim
    for k in range(1, st.ng + 1):
        if negative(st, k):
            continue
        out += ['', '1CONTRIBUTION OF DIMENSIONS TO POINT INERTIA FOR GROUP = ' + edit_i(k, 3), '']
        for label, scores, n in (('ROW', st.mu, st.nr), ('COL', st.nu, st.nc)):
            if label == 'COL':
                out.append('1')
            out += ['', ' DIM     %s POINT          CORRELATION          CONTRIBUTION' % label, '']
            for a in range(1, n + 1):
                x = point(scores, a, k, nd)
                q = sum(st.phi[m][k] * x[m - 1] ** 2 for m in range(1, nd + 1))
                for m in range(1, nd + 1):
                    c = x[m - 1] * math.sqrt(st.phi[m][k]) / math.sqrt(q) if q != 0 else None
                    out.append(' ' + edit_i(m, 3) + ' ' * 11 + edit_i(a, 3) + ' ' * 11 + edit_f(c, 10, 8) +
                               ' ' * 12 + edit_f(c * c if c is not None else None, 10, 8))
        out += CLOSING
    return out


def sections(st):
    out = parameter_page(st) + negative_warnings(st)
    if st.ndim >= 2:
        if 9 in st.options:
            out += cross_products(st)
        if 5 in st.options:
            out += pair_statistics(st)
        if 6 in st.options:
            out += contributions(st)
    return out


def run(cmd_lines):
    reference.parameters = sections
    out = reference.run(cmd_lines)
    head = ' NUMBER OF WARNINGS ISSUED = '
    for n, line in enumerate(out):
        if line.startswith(head):
            out[n] = head + edit_i(int(line[len(head):]) + warnings_written, 6)
    return out


if __name__ == '__main__':
    with open(sys.argv[1]) as f:
        sys.stdout.write('\n'.join(run(f.readlines())) + '\n')
