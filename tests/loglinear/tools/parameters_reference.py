#!/usr/bin/env python3
"""Expected reports of the zavi cases parameters_* and marginals_*.

A report holds the banner, the table line, the design echo, the model
sections, the cell tables (unless OPTIONS 1), the marginal tables and the
model parameters, the storage lines and the closing summary.  The report
is built here from the report layouts and from figures computed
independently of the program:

- the fit comes from reference.py (iterative proportional fitting in 32-bit
  steps);
- every effect, the completed last levels included, is the closed-form
  product-weighted sum over all cells of ln f, and its variance the sum of
  the squared weights times 1/f: default coding weights level i of a
  variable at shown level l by (i == l) - 1/L, a contrast matrix by its row
  l + 1, the average (slot 1) by 1/L.  No pass over the variables and no
  completion from other cells is used, so the program's transform and its
  completions are checked against the algebra they rely on;
- marginal totals are 32-bit sums of the observed counts in cell order.

Run: python3 parameters_reference.py [cases folder]  (writes NAME.cmd and
NAME.report for every case of parameters_cases.py)
"""
import itertools
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference import F as F_reference, cells_of, degrees_of_freedom, dissimilarity, f32, fit, residuals, tail  # noqa: E402

RULE = ' ' + '-' * 79


def F(x, w, d):
    """Fw.d; a value of a billion or more fills every field here."""
    return '*' * w if abs(x) >= 1e9 else F_reference(x, w, d)
BEYOND = f32(1.0e30)
F32_MAX = (2.0 - 2.0 ** -23) * 2.0 ** 127  # the program's stand-in for an undefined z-score


def letter(v):
    return chr(64 + v)


def suffix(level):
    if level // 10 == 1:
        return 'TH'
    return {1: 'ST', 2: 'ND', 3: 'RD'}.get(level % 10, 'TH')


def fsum(values):
    s = 0.0
    for x in values:
        s = f32(s + x)
    return s


# ---------------------------------------------------------------- printer
def cross_table(out, tables, var_list, levels_of, totals, decimals):
    """The cross-table printer for a marginal table over var_list (first
    variable fastest); tables: 1 or 3 lists of values."""
    t = len(var_list)
    if t < 2:
        return
    cpp, hpw = 7, 3
    cap = cpp - 1 if totals else cpp
    dec = 2 if totals or decimals != 3 else 3
    lv = [levels_of[v] for v in var_list]
    fpos = None
    for i, l in enumerate(lv):
        if l <= cap and (fpos is None or l > lv[fpos]):
            fpos = i
    m1 = m2 = None
    for i, l in enumerate(lv):
        if m1 is None or l > lv[m1]:
            m1, m2 = i, m1
        elif m2 is None or l > lv[m2]:
            m2 = i
    if fpos is None:
        r, c = m2, m1
    elif fpos == m1:
        r, c = m2, fpos
    else:
        r, c = m1, fpos
    order = [r, c] + [i for i in range(t) if i not in (r, c)]
    stride, p = [], 1
    for l in lv:
        stride.append(p)
        p *= l
    nrows, ncols = lv[r], lv[c]
    ntab = len(tables)
    d = (t + 2) // 5 + nrows + (4 if totals else 2) if ntab == 1 else \
        (ntab + 1) * (nrows + (1 if totals else 0)) + (t + 2) // 5 + 2
    per_page = 58 // d
    controls = order[2:]
    ctl_level = [1] * len(controls)
    state = {'first': True, 'count': 0}

    def fmt_values(vals, code, labelled, label):
        head = f"  {label:3d}  " if labelled else ' ' * 7
        if code <= 11:
            body = ''.join(F(x, 10, 2) for x in vals[:code])
            if len(vals) > code:
                body += ' I' + F(vals[code], 11, 2)
            else:
                body += ' I'
            return head + body
        dd = 3 if code == 13 else 2
        return head + ''.join(F(x, 10, dd) for x in vals)

    while True:
        base = sum(stride[controls[k]] * (ctl_level[k] - 1) for k in range(len(controls)))
        panels = []
        first_col = 1
        while first_col <= ncols:
            panels.append((first_col, min(first_col + cpp - 1, ncols)))
            first_col += cpp
        if totals and first_col == ncols + 1:
            panels.append((first_col, ncols))  # the totals panel: row totals only
        for number, (first_col, last_col) in enumerate(panels):
            n = last_col - first_col + 1
            if not state['first'] and state['count'] >= per_page:
                out.append('1')
                state['count'] = 0
            state['count'] += 1
            state['first'] = False
            if (number == 0 or state['count'] == 1) and t > 2:
                for g in range(0, len(controls), hpw):
                    out.append('')
                    for k in range(g, min(g + hpw, len(controls))):
                        lvl = ctl_level[k]
                        out.append('')
                        out.append(f"  {lvl:3d}{suffix(lvl)} LEVEL OF VAR  {letter(var_list[controls[k]])}:")
                    out.append('')
                    out.append('')
            out.append(' ' * 15 + 'LEVELS OF VAR  ' + letter(var_list[c]))
            out.append(' VAR  ' + letter(var_list[r]) + ''.join(f"       {j:3d}" for j in range(first_col, last_col + 1)))
            code = 10 + dec
            if totals:
                code = n if 1 <= n < cpp else 12
            col_tot = [[0.0] * 12 for _ in tables]
            for q in range(1, nrows + 1):
                start = base + (q - 1) * stride[r]
                for ti, tab in enumerate(tables):
                    whole = [tab[start + (j - 1) * stride[c]] for j in range(1, ncols + 1)]
                    vals = whole[first_col - 1:last_col]
                    if totals and n < cpp:
                        vals = vals + [fsum(whole)]
                    for j, x in enumerate(vals):
                        col_tot[ti][j] = f32(col_tot[ti][j] + x)
                    out.append(fmt_values(vals, code, ti == 0, q))
                if ntab > 1 and q < nrows:
                    out.append((' ' * 8 + ' ' * 10 * n + 'I') if code <= 11 else '')
            if totals:
                m = 10 * n + 13 if 1 <= n < cpp else (10 * n if n == cpp else 0)
                out.append(' ' * 7 + '-' * m if m else '')
                for ti in range(ntab):
                    k = n + 1 if n < cpp else n
                    out.append(fmt_values(col_tot[ti][:k], code, False, 0))
            out.append('')
        if t == 2:
            return
        k = 0
        while k < len(controls):
            ctl_level[k] += 1
            if ctl_level[k] <= lv[controls[k]]:
                break
            ctl_level[k] = 1
            k += 1
        if k == len(controls):
            return


# ------------------------------------------------------------- parameters
class Coding:
    def __init__(self, levels, matrices):
        """matrices: {variable: list of L-1 rows of L weights}."""
        self.levels = levels
        self.t = {v: m for v, m in matrices.items() if levels[v - 1] > 2}

    def default(self, v):
        return v not in self.t

    def multi(self, v):
        return self.levels[v - 1] != 2 or not self.default(v)

    def shown(self, v):
        return self.levels[v - 1] - (0 if self.default(v) else 1)

    def weights(self, v, level):
        """Weights over the levels of v of shown level `level`, or of the
        average when level is None."""
        n = self.levels[v - 1]
        if level is None:
            return [1.0 / n] * n
        if not self.default(v):
            return self.t[v][level - 1]
        return [(1.0 if i == level - 1 else 0.0) - 1.0 / n for i in range(n)]


def closed_form(levels, fitted, coding, choice):
    """Effect and variance for choice {v: shown level or None (average)}."""
    e = var = 0.0
    for idx, cell in enumerate(cells_of(levels)):
        w = 1.0
        for v in range(1, len(levels) + 1):
            w *= coding.weights(v, choice.get(v))[cell[v - 1]]
        e += w * math.log(fitted[idx])
        var += w * w / fitted[idx]
    return f32(e), f32(var)


def figures(e, var):
    se = f32(math.sqrt(var)) if var > 0 else 0.0
    z = BEYOND if se == 0 else f32(e / se)
    return e, se, z, (BEYOND if e > 69 else f32(math.exp(e)))


def row_text(head, vals, taus):
    e, se, z, t = vals
    s = head + F(e, 10, 3) + F(se, 10, 3) + F(z, 10, 3)
    return s + ' ' * 10 + F(t, 10, 3) if taus else s


def in_model(subset, margins):
    return any(set(subset) <= set(m) for m in margins)


def letters_a1(vs, first_prefix='   '):
    s = first_prefix + ' '.join(letter(v) for v in vs[:30])
    return [s]


def parameter_section(out, levels, fitted, coding, fitted_margins, taus, equal_prob):
    nv = len(levels)
    # a value whose reciprocal (the variance of its logarithm) is beyond the
    # largest 32-bit real counts as a zero
    if any(f == 0.0 or 1.0 / f > F32_MAX for f in fitted):
        out += ['', ' ZERO PRESENT IN FIT, NO ESTIMATES WERE CALCULATED']
        return
    out += ['1' + '-' * 79, '', ' MODEL PARAMETERS, STANDARD ERRORS, AND Z-SCORES']
    groups = [
        ([v for v in range(1, nv + 1) if not coding.default(v)],
         [' THE FOLLOWING VARIABLE(S) WHICH HAVE USER SUPPLIED DESIGN MATRICES WILL HAVE',
          ' ONE LESS EFFECT THAN THE NUMBER OF CATEGORIES:']),
        ([v for v in range(1, nv + 1) if coding.default(v) and levels[v - 1] != 2],
         [' VARIABLE(S) WHERE EACH LEVEL OF THE EFFECT IS THE DIFFERENCE',
          ' BETWEEN THAT LEVEL OF THE VARIABLE AND THE AVERAGE EFFECT:']),
        ([v for v in range(1, nv + 1) if coding.default(v) and levels[v - 1] == 2],
         [' VARIABLE(S) OF ONLY TWO LEVELS WHERE THE SINGLE EFFECT SHOWN',
          ' IS THE DIFFERENCE OF THE FIRST LEVEL AND THE AVERAGE EFFECT']),
    ]
    for members, text in groups:
        if not members:
            continue
        out += ['', RULE, ''] + text + ['']
        for k in range(0, len(members), 20):
            out.append(''.join('  ' + letter(v) for v in members[k:k + 20]))
    out += ['', RULE, '', '']
    out.append(' ' * 25 + 'EFFECT   STD ERR    Z-SCORE' + (' ' * 16 + 'TAU' if taus else ''))
    out.append('')
    g = figures(*closed_form(levels, fitted, coding, {}))
    if taus:
        out += [' GRAND MEAN EFFECT   ' + F(g[0], 10, 3) + ' ' * 30 + F(g[3], 10, 3), '', ' ' + '-' * 75]
    else:
        out.append(' GRAND MEAN EFFECT   ' + F(g[0], 10, 3))
    if equal_prob:
        return
    out += ['', ' EFFECTS FOR VARIABLES', '']
    shown_levels = {v: coding.shown(v) for v in range(1, nv + 1)}

    def subsets(k):
        # an interaction that holds a one-level variable has no degree of
        # freedom: no subset of two or more variables holds one
        candidates = [v for v in range(1, nv + 1) if k == 1 or levels[v - 1] > 1]
        return itertools.combinations(candidates, k)

    for k in range(1, nv + 1):
        printed = False
        for subset in subsets(k):
            multis = [v for v in subset if coding.multi(v)]
            if len(multis) > 1 or not in_model(subset, fitted_margins):
                continue
            printed = True
            base_choice = {v: 1 for v in subset}  # two-level: level 1
            if multis:
                u = multis[0]
                out += letters_a1(subset)
                out.append('    FOR LEVELS OF VAR  ' + letter(u))
                for lvl in range(1, coding.shown(u) + 1):
                    ch = dict(base_choice)
                    ch[u] = lvl
                    vals = figures(*closed_form(levels, fitted, coding, ch))
                    out.append(row_text(' ' * 16 + f"{lvl:3d}  ", vals, taus))
            else:
                vals = figures(*closed_form(levels, fitted, coding, base_choice))
                if k <= 6:
                    head = '   ' + ' '.join(letter(v) for v in subset)
                    head = head.ljust(21 if k < 6 else 19)
                    out.append(row_text(head, vals, taus))
                else:
                    out += letters_a1(subset)
                    out.append(row_text(' ' * 21, vals, taus))
            out += ['', '']
        if not printed:
            break
    if nv >= 2:
        for k in range(2, nv + 1):
            contained = False
            for subset in subsets(k):
                if not in_model(subset, fitted_margins):
                    continue
                contained = True
                multis = [v for v in subset if coding.multi(v)]
                if len(multis) < 2:
                    continue
                eff, ses, zs, ts = [], [], [], []
                for combo in itertools.product(*[range(1, coding.shown(v) + 1) for v in reversed(multis)]):
                    ch = {v: 1 for v in subset}
                    for v, lvl in zip(reversed(multis), combo):
                        ch[v] = lvl
                    e, se, z, t = figures(*closed_form(levels, fitted, coding, ch))
                    eff.append(e)
                    ses.append(se)
                    zs.append(z)
                    ts.append(t)
                title = ' ' + ' '.join(letter(v) for v in subset)
                out += ['1ESTIMATED EFFECTS, STANDARD ERRORS, AND Z-SCORES FOR INTERACTION', title, '', '']
                cross_table(out, [eff, ses, zs], multis, shown_levels, False, 3)
                if taus:
                    out += ['1ESTIMATED TAU PARAMETERS FOR THE INTERACTION OF VARIABLES', title]
                    cross_table(out, [ts], multis, shown_levels, False, 3)
            if not contained:
                break
    out += ['', RULE, '']


# --------------------------------------------------------------- marginals
def margin_table(levels, observed, margin):
    table = {}
    for idx, cell in enumerate(cells_of(levels)):
        key = tuple(cell[v - 1] for v in margin)
        table[key] = f32(table.get(key, 0.0) + observed[idx])
    keys = sorted(table, key=lambda k: tuple(reversed(k)))
    return [table[k] for k in keys]


def marginal_section(out, levels, observed, columns):
    out += ['1' + '-' * 79, '']
    headed = False
    for m in columns:
        if len(m) == 1:
            if not headed:
                out += ['', ' ONE-WAY MARGINAL TOTALS']
                headed = True
            out += ['', ' FOR LEVELS OF VAR  ' + letter(m[0])]
            for lvl, x in enumerate(margin_table(levels, observed, m), 1):
                out.append(f" {lvl:3d}  " + F(x, 10, 2))
    lv = {v: levels[v - 1] for v in range(1, len(levels) + 1)}
    for m in columns:
        if len(m) >= 2:
            out += ['', ' MARGINAL TABLE']
            cross_table(out, [margin_table(levels, observed, m)], m, lv, True, 2)


# ------------------------------------------------------------------ report
BANNER = ['', '', ' MORDAVIX, VERSION 3.00A', ' RELEASE DATE FOR VERSION 3.00A:  JULY 1988', '', '',
          ' PROG ZAVI ANALYSIS MODULE (VERSION 3.00A)', '',
          ' SYSTEM DATE AND TIME:  00-00-0000    00:00:00', '', '', '']
CLOSING = ['', RULE, ' PROG ZAVI FINISHED ON  00-00-0000  AT  00:00:00', '',
           ' NUMBER OF ERRORS DETECTED =      0', ' NUMBER OF WARNINGS ISSUED =      0', RULE]


def matrix_rows(rows):
    out = []
    for row in rows:
        for k in range(0, len(row), 6):
            out.append(' ' + ''.join(F(f32(x), 12, 5) for x in row[k:k + 6]))
    return out


class Model:
    def __init__(self, text, fitted_margins, columns, equal_prob=False):
        """text: columns 7 on of the MODEL statement; fitted_margins: the
        margins to fit; columns: every column of the MarginMatrix in order,
        redundant margins included (one empty column for no margins)."""
        self.text, self.fitted, self.columns, self.equal = text, fitted_margins, columns, equal_prob


def count_text(x):
    """A count as the DATA line writes it: the short form when it reads
    back as the same 32-bit value, else nine digits, which always do."""
    short = f"{x:g}"
    return short if f32(float(short)) == x else f"{x:.9g}"


class Case:
    def __init__(self, name, levels, observed, options, models, design=(), start=None,
                 start_at=0, start_text=None):
        """design: (kind, variable, rows): 'T' a T card with its rows, 'P' an
        integer polynomial card with the polynomial rows it generates.
        start: the start values in use, given by a START statement after the
        first start_at models; start_text, when given, is its data line (a
        line that supplies fewer values leaves the others at 1.0).  Options
        '' writes no OPTIONS statement."""
        self.name, self.levels, self.observed = name, levels, [f32(x) for x in observed]
        self.options, self.models = options, models
        self.design = list(design)
        self.t = {}
        for kind, v, rows in self.design:
            self.t[v] = [[f32(x) for x in row] for row in rows] if kind == 'T' else \
                [[f32(x / fsum(y * y for y in row)) for x in row] for row in rows]
        self.start, self.start_at, self.start_text = start, start_at, start_text

    def command_file(self):
        lines = ['TABLE ' + ' '.join(str(x) for x in self.levels), 'DATA']
        if len(set(self.observed)) == 1:
            lines.append(f"{len(self.observed)}*{count_text(self.observed[0])}")
        for k in range(0, len(self.observed) if len(set(self.observed)) > 1 else 0, 10):
            lines.append(' '.join(count_text(x) for x in self.observed[k:k + 10]))
        if self.design:
            lines.append('DESIGN')
            for kind, v, rows in self.design:
                if kind == 'T':
                    lines.append('S      T' + letter(v))
                    lines += [' '.join(f"{x:g}" for x in row) for row in rows]
                else:
                    lines.append('POLY   O' + letter(v))
            lines.append('END')
        start = ['START', self.start_text if self.start_text is not None else
                 ' '.join(f"{x:g}" for x in self.start)] if self.start is not None else []
        if self.start_at == 0:
            lines += start
        if self.options:
            lines.append('OPTIONS ' + self.options)
        for i, m in enumerate(self.models):
            if i == self.start_at and i > 0:
                lines += start
            lines.append('MODEL ' + m.text)
        lines.append('FINISH')
        return '\n'.join(lines) + '\n'

    def report(self):
        levels, nv = self.levels, len(self.levels)
        n = math.prod(levels)
        out = list(BANNER)
        out += ['', RULE, '', f" TABLE TO BE ANALYZED HAS {n:6d} CELLS."]
        next_free = 2 * nv + 2 * n + 1
        used = next_free - 1
        design_end = next_free
        if self.design:
            out += ['', RULE, '', ' PROCESSING OF INPUT DESIGN MATRICES']
            pos = 1
            for kind, v, rows in self.design:
                if self.levels[v - 1] <= 2:
                    continue
                if kind == 'T':
                    out += ['', ' INPUT T MATRIX'] + matrix_rows(rows)
                else:
                    out += ['', ' ORTHOGONAL POLYNOMIALS GENERATED FOR VAR ' + letter(v)] + matrix_rows(rows)
                    out += ['', ' RESULTING T MATRIX'] + matrix_rows(self.t[v])
                pos += len(rows) * len(rows[0])
            out += ['', ' END OF DESIGN INPUT PROCESSING', '', RULE, '']
            design_end = next_free + pos - 1
            next_free = design_end
            used = max(used, next_free - 1)
        taus = '3' in self.options and '2' in self.options
        warnings = 0
        start = None
        for i, m in enumerate(self.models):
            if self.start is not None and i == self.start_at:
                # the design block moves up by n words behind the start table
                start = self.start
                top = nv + 2 * n + 1 + n + (design_end - (nv + 2 * n + 1))
                used = max(used, top)
                next_free = top + 1
                out += ['', RULE, ' START TABLE', '']
                for k in range(0, n, 16):
                    group = start[k:k + 16]
                    for j in range(0, len(group), 5):
                        out.append(''.join(' ' + F(f32(x), 14, 6) for x in group[j:j + 5]))
            s0 = next_free
            out += ['', RULE, '', ' MARGINALS FIT TO THE DATA:', '', ' ' + (' ' + m.text).ljust(75)]
            cols = len(m.columns)
            used = max(used, s0 - 1 + nv * cols + 2 * nv)
            if m.equal:
                out += ['', ' NO MARGINS FIT -- EQUAL CELL PROBABILITY MODEL']
            out += ['', RULE, '', '', ' MAXIMUM ITERATIONS =   1000', ' TOLERANCE LEVEL =    .001000', '']
            r = fit(levels, self.observed, m.fitted, start)
            out += [f" FINAL ITERATION = {r['final']:5d}", ' MAXIMUM DEVIATION = ' + F(r['maxdev'], 12, 5), '']
            if r['notconv']:
                out += [' ++WARNING', ' ITERATIONS DID NOT CONVERGE SUFFICIENTLY', ' ++WARNING']
                warnings += 1
            out += ['', RULE, '', ' GOODNESS OF FIT INFORMATION', '',
                    ' PEARSON CHI-SQUARE = ' + F(r['pearson'], 20, 5),
                    ' LIKELIHOOD RATIO CHI-SQUARE = ' + F(r['lr'], 20, 5)]
            if start is None:
                df = degrees_of_freedom(levels, m.fitted)
                out += [f" DEGREES OF FREEDOM = {df:9d}", '', '']
            if start is not None or df:
                if start is None:
                    plr, pp = tail(max(r['lr'], 0.0), df), tail(max(r['pearson'], 0.0), df)
                    if plr > 0.5:
                        out.append(' P-VALUE FOR LIKELIHOOD RATIO CHI-SQUARE IS OVER .5')
                    if pp > 0.5:
                        out.append(' P-VALUE FOR PEARSON CHI-SQUARE IS OVER .5')
                    if plr <= 0.5:
                        out.append(' P-VALUE FOR LIKELIHOOD RATIO CHI-SQUARE = ' + F(plr, 7, 5))
                    if pp <= 0.5:
                        out.append(' P-VALUE FOR PEARSON CHI-SQUARE = ' + F(pp, 7, 5))
                out += ['', ' INDEX OF DISSIMILARITY = ' +
                        F(dissimilarity(self.observed, r['fitted'], start), 7, 5)]
            after_matrix = s0 + nv * cols
            if '1' not in self.options:
                used = max(used, after_matrix - 1 + 3 * nv)
                all_vars = list(range(1, nv + 1))
                lv = {v: levels[v - 1] for v in all_vars}
                out += ['', RULE, '', '1OBSERVED COUNTS AND FITTED VALUES']
                cross_table(out, [self.observed, r['fitted']], all_vars, lv, True, 2)
                out += ['', RULE, '', '1RESIDUALS AND STANDARDIZED RESIDUALS']
                cross_table(out, list(residuals(self.observed, r['fitted'])), all_vars, lv, False, 2)
            if '4' in self.options:
                used = max(used, after_matrix - 1 + n + 3 * nv)
                if used > 10000:
                    return self.storage_failure(out, used)
                marginal_section(out, levels, self.observed, m.columns)
            if '2' in self.options:
                count = sum(1 for v in range(1, nv + 1) if levels[v - 1] != 2)
                used = max(used, after_matrix - 1 + (5 if count >= 2 else 3) * n + 6 * nv)
                if used > 10000:
                    return self.storage_failure(out, used)
                parameter_section(out, levels, r['fitted'], Coding(levels, self.t), m.fitted, taus, m.equal)
            out += ['', RULE, '', f" STORAGE SPACE USED FOR PROBLEM  = {used:10d}",
                    ' MAXIMUM STOARGE SPACE AVAILABLE =      10000', '', RULE]
        out += [line.replace('ISSUED =      0', f"ISSUED = {warnings:6d}") for line in CLOSING]
        return '\n'.join(out) + '\n'

    @staticmethod
    def storage_failure(out, used):
        """The storage error block of a failed reservation, and the end."""
        out += [' ++ERROR', '   OUT OF STORAGE SPACE.',
                f"   AT LEAST {used:11d} SPACE REQUIRED TO ESTIMATE PROBLEM.",
                f"   MAXIMUM STORAGE SPACE ALLOWED IS {10000:11d} .", ' ++ERROR']
        out += [line.replace('DETECTED =      0', 'DETECTED =      1') for line in CLOSING]
        return '\n'.join(out) + '\n'


def main():
    from parameters_cases import CASES
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'cases')
    for case in CASES:
        with open(os.path.join(folder, case.name + '.cmd'), 'w') as f:
            f.write(case.command_file())
        with open(os.path.join(folder, case.name + '.report'), 'w') as f:
            f.write(case.report())
        print('wrote', case.name)


if __name__ == '__main__':
    main()
