#!/usr/bin/env python3
"""Independent reference figures for the zavi end-to-end cases.

Fits log-linear models by iterative proportional fitting as the fitting
rules describe them: every stored value a 32-bit real, running sums rounded
to 32 bits after every addition in cell order.  Intermediate expressions
are taken in double precision here (the program uses extended precision),
the terms of the likelihood-ratio chi-square to 40 digits; the printed
digits do not depend on that difference for these cases.

Run: python3 reference.py  (prints the figures of every case)
"""
import itertools
import math
import struct
from decimal import Context, Decimal, ROUND_HALF_UP


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def strides(levels):
    out, p = [], 1
    for l in levels:
        out.append(p)
        p *= l
    return out


def cells_of(levels):
    """All cells as level tuples (0-based), variable 1 fastest."""
    return [tuple(reversed(c)) for c in itertools.product(*[range(l) for l in reversed(levels)])]


LR_CONTEXT = Context(prec=40)


def lr_term(o, f):
    """2 (o ln(o/f) - o + f) of one cell, to 40 digits: the terms of -o + f
    add up to 0 over a fit with the observed total, and they take out the
    bias that the 32-bit fitted total leaves in 2 o ln(o/f)."""
    c = LR_CONTEXT
    o, f = Decimal(o), Decimal(f)
    term = c.subtract(f, o)
    if o != 0:
        term = c.add(term, c.multiply(o, c.ln(c.divide(o, f))))
    return c.multiply(2, term)


def fit(levels, observed, margins, start=None, maxit=1000, tol=f32(0.001)):
    """margins: list of lists of 1-based variable numbers (fitted margins)."""
    n = len(observed)
    cells = cells_of(levels)
    fitted = list(start) if start is not None else [1.0] * n
    so = sf = 0.0
    for o, f in zip(observed, fitted):
        if f != 0.0:
            so = f32(so + o)
            sf = f32(sf + f)
    scale = f32(so / sf)
    fitted = [f32(f * scale) for f in fitted]
    maxdev, final, notconv = 0.0, 0, False
    if margins:
        groups = []  # per margin, the cells of each margin cell in order
        for m in margins:
            keys = {}
            for i, c in enumerate(cells):
                keys.setdefault(tuple(c[v - 1] for v in m), []).append(i)
            # margin cells in order: first margin variable fastest
            groups.append([keys[k] for k in sorted(keys, key=lambda k: tuple(reversed(k)))])
        converged = False
        for cycle in range(1, maxit + 1):
            maxdev = 0.0
            for margin_cells in groups:
                for idx in margin_cells:
                    s_obs = s_fit = 0.0
                    for i in idx:
                        if fitted[i] > 0.0:
                            s_obs = f32(s_obs + observed[i])
                        s_fit = f32(s_fit + fitted[i])
                    if s_fit == 0.0:
                        continue
                    d = f32(abs(s_obs - s_fit))
                    maxdev = max(maxdev, d)
                    ratio = f32(s_obs / s_fit)
                    for i in idx:
                        fitted[i] = f32(ratio * fitted[i])
            if maxdev <= tol:
                final, converged = cycle, True
                break
        if not converged:
            final, notconv = maxit, True
    pearson = lr = 0.0
    for o, f in zip(observed, fitted):
        if f == 0.0:
            continue
        pearson = f32(pearson + (o - f) ** 2 / f)
        lr = f32(float(LR_CONTEXT.add(Decimal(lr), lr_term(o, f))))
    return dict(fitted=fitted, final=final, notconv=notconv, maxdev=maxdev,
                pearson=pearson, lr=lr)


def degrees_of_freedom(levels, margins):
    n = math.prod(levels)
    if not margins:
        return n - 1
    terms = set()
    for m in margins:
        # a term holding a one-level variable has no parameter (a factor 0)
        m = [v for v in sorted(m) if levels[v - 1] > 1]
        for r in range(1, len(m) + 1):
            terms.update(itertools.combinations(m, r))
    return n - 1 - sum(math.prod(levels[v - 1] - 1 for v in t) for t in terms)


def tail(x, df):
    def q(z):
        p = 1 + z * (f32(0.196854) + z * (f32(0.115194) + z * (f32(0.000344) + z * f32(0.019527))))
        return 1 / p ** 4
    if df == 1:
        return f32(q(f32(math.sqrt(x))))
    if df == 2:
        return f32(math.exp(-x * 0.5))
    a, b = f32((df - 1) * 0.5), f32(x * 0.5)
    if b - f32(0.1) < a:
        return f32(0.501)
    num = f32(b - f32(0.04) / df - a - f32(0.166667))
    z = f32(num / abs(a - b) * math.sqrt(2 * a * math.log(a / b) + 2 * (b - a)))
    return f32(0.5 * q(z))


def dissimilarity(observed, fitted, start=None):
    t = d = 0.0
    for i, (o, f) in enumerate(zip(observed, fitted)):
        t = f32(t + o)
        if start is not None and not start[i] > 0:
            continue
        d = f32(d + abs(o - f))
    return 0.0 if t == 0 else f32(d / (2 * t))


def residuals(observed, fitted):
    raw, std = [], []
    for o, f in zip(observed, fitted):
        if f > 0:
            r = f32(o - f)
            raw.append(r)
            std.append(f32(r / f ** 0.5))
        else:
            raw.append(0.0)
            std.append(0.0)
    return raw, std


def F(x, w, d, sig=7):
    """Fw.d of a 32-bit real: half-up rounding at d decimals or 7 digits."""
    v = Decimal(x)
    if v == 0:
        digits = Decimal(0).quantize(Decimal(1).scaleb(-d))
    else:
        exp10 = v.copy_abs().adjusted()  # position of the first digit
        q = max(-d, exp10 - sig + 1)
        digits = v.quantize(Decimal(1).scaleb(q), rounding=ROUND_HALF_UP)
        digits = digits.quantize(Decimal(1).scaleb(-d))
    neg = digits < 0 or (digits == 0 and x < 0 and abs(x) >= 10 ** -(d + 1))
    s = f"{abs(digits):.{d}f}"
    if s.startswith('0.'):
        s = s[1:]
    if neg:
        s = '-' + s
    return ('*' * w) if len(s) > w else s.rjust(w)


def panel_totals(values, levels, row_var, col_var, base=0):
    """Row totals, column totals and the grand total of one two-way panel,
    summed as the printer sums them (32-bit, row by row)."""
    st = strides(levels)
    rows, cols = levels[row_var - 1], levels[col_var - 1]
    col_tot = [0.0] * (cols + 1)
    row_tot = []
    for q in range(rows):
        row = [values[base + q * st[row_var - 1] + j * st[col_var - 1]] for j in range(cols)]
        t = 0.0
        for x in row:
            t = f32(t + x)
        row_tot.append(t)
        for j, x in enumerate(row + [t]):
            col_tot[j] = f32(col_tot[j] + x)
    return [F(x, 11, 2) for x in row_tot], [F(x, 10, 2) for x in col_tot[:-1]], F(col_tot[-1], 11, 2)


def report_model(name, levels, observed, margins, start=None, maxit=1000):
    r = fit(levels, observed, margins, start, maxit)
    print(f"== {name}")
    print(f" FINAL ITERATION = {r['final']:5d}")
    print(f" MAXIMUM DEVIATION = {F(r['maxdev'], 12, 5)}")
    print(f" NOT CONVERGED: {r['notconv']}")
    print(f" PEARSON CHI-SQUARE = {F(r['pearson'], 20, 5)}")
    print(f" LIKELIHOOD RATIO CHI-SQUARE = {F(r['lr'], 20, 5)}")
    df = degrees_of_freedom(levels, margins)
    if start is None:
        print(f" DEGREES OF FREEDOM = {df:9d}")
        if df:
            for label, x in (('LR', r['lr']), ('PEARSON', r['pearson'])):
                p = tail(max(x, 0.0), df)
                print(f"  p {label}: " + ('OVER .5' if p > 0.5 else F(p, 7, 5)))
    if start is not None or df:
        print(f" INDEX OF DISSIMILARITY = {F(dissimilarity(observed, r['fitted'], start), 7, 5)}")
    raw, std = residuals(observed, r['fitted'])
    print(" cells (index order): observed / fitted / raw / standardized")
    for i, (o, f) in enumerate(zip(observed, r['fitted'])):
        print(f"  {i + 1:3d} {F(o, 10, 2)}{F(f, 10, 2)}{F(raw[i], 10, 2)}{F(std[i], 10, 2)}")
    return r


def show_totals(name, values, levels, row_var, col_var, base=0):
    rows, cols, grand = panel_totals(values, levels, row_var, col_var, base)
    print(f"  totals {name}: rows {rows} columns {cols} grand {grand}")


def main():
    print("== tail probabilities (F7.5)")
    for x, df in ((3.841, 1), (6.635, 1), (5.991, 2), (7.815, 3), (11.345, 3), (18.307, 10),
                  (124.342, 100), (2.19, 3), (0.0, 1), (0.0, 2)):
        print(f"  {x} on {df}: {F(tail(f32(x), df), 7, 5)}  ({tail(f32(x), df):.6f})")

    report_model("independence 2x2", [2, 2], [10, 14, 6, 34], [[1], [2]])
    obs3 = [10, 14, 6, 34, 8, 8, 8, 40]
    report_model("2x2x2 AC BC", [2, 2, 2], obs3, [[1, 3], [2, 3]])
    report_model("2x2x2 equal probability", [2, 2, 2], obs3, [])
    report_model("2x2x2 ABC saturated", [2, 2, 2], obs3, [[1, 2, 3]])
    report_model("independence 2x2: 32 48 28 42 A,B", [2, 2], [32, 48, 28, 42], [[1], [2]])
    obs33 = [f32(x) for x in [20, 5, 4, 6, 30, 9, 3, 8, 25]]
    start33 = [1, 1, 1, 1, 0, 1, 1, 1, 1]
    report_model("3x3 start table, quasi-independence", [3, 3], obs33, [[1], [2]], start33)
    r = fit([3, 3], obs33, [[1], [2]], start33)
    show_totals("observed", obs33, [3, 3], 2, 1)
    show_totals("fitted", r['fitted'], [3, 3], 2, 1)
    report_model("3x3 start table, ITERATIONS 1", [3, 3], obs33, [[1], [2]], start33, maxit=1)
    report_model("quirk MOD A B fits B only", [2, 2], [10, 14, 6, 34], [[2]], maxit=100)
    report_model("all-zero counts", [2, 2], [0, 0, 0, 0], [[1], [2]])
    report_model("2x2 equal probability", [2, 2], [10, 14, 6, 34], [], maxit=100)
    obs29 = [5, 6, 8, 5, 3, 4, 9, 8, 4, 3, 7, 9, 6, 7, 2, 5, 10, 6]
    r = report_model("2x9 A,B (rows A, columns B)", [2, 9], obs29, [[1], [2]])
    show_totals("observed", obs29, [2, 9], 1, 2)
    show_totals("fitted", r['fitted'], [2, 9], 1, 2)
    report_model("19x263 equal probability, all ones", [19, 263], [1.0] * 4997, [])
    # a second TABLE 2 2 whose DATA reads 5 7 3 and a slash: the fourth
    # count is the 0 that TABLE set, not the 34 of the first table
    report_model("table_clears_counts: 5 7 3 0 A,B", [2, 2], [5, 7, 3, 0], [[1], [2]])
    print("== degrees of freedom 2 3 4:",
          [degrees_of_freedom([2, 3, 4], m) for m in
           ([[1], [2], [3]], [[1, 2], [3]], [[1, 2], [1, 3], [2, 3]], [[1, 2, 3]])])


if __name__ == '__main__':
    main()
