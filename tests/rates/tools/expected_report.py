#!/usr/bin/env python3
"""Independent computation of selvo's expected reports.

Reads a command file (the statements TITLE, COMMENT, TABLE, DATA with inline
free-field values, RATES, CONTRASTS, OPTIONS, TOLERANCE, ITERATIONS, EXECUTE
and FINISH) and writes the report that the rate-adjustment program must
append to an empty report file.  The arithmetic is done in binary64 and
rounded to binary32 wherever a value is stored as a 32-bit real; every
section is laid out here by hand from its field layout.

    expected_report.py CASE.cmd > CASE.report
"""
import math
import re
import struct
import sys
from decimal import Decimal, ROUND_HALF_UP


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def fixed(value, w, d, digits=7):
    """Fw.d of a real with `digits` significant digits, half up, no leading 0."""
    if value == 0:
        text = '.' + '0' * d
    else:
        exact = Decimal(value)
        mag = abs(exact)
        exponent = mag.adjusted()  # position of the first significant digit
        # Round at the d-th decimal or at the last kept significant digit.
        places = min(d, digits - 1 - exponent)
        rounded = mag.quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP)
        rounded = rounded.quantize(Decimal(1).scaleb(-d))
        text = format(rounded, 'f')
        if text.startswith('0'):
            text = text[1:]
        if value < 0 and mag >= Decimal(10) ** -(d + 1):
            text = '-' + text
    if len(text) > w:
        return '*' * w
    return text.rjust(w)


def integer(value, w):
    text = str(value)
    return '*' * w if len(text) > w else text.rjust(w)


class Report:
    def __init__(self):
        self.lines = []
        self.errors = 0
        self.warnings = 0

    def add(self, *lines):
        self.lines.extend(lines)

    def message(self, text):
        # A message line: a blank, then at most 79 columns per record.
        while True:
            if len(text) < 79:
                self.lines.append(' ' + text)
                return
            self.lines.append(' ' + text[:79])
            text = text[79:]
            if not text:
                self.lines.append('')
                return

    def block(self, kind, texts):
        self.add(' ++' + kind)
        for t in texts:
            self.message(t)
        self.add(' ++' + kind)
        if kind == 'ERROR':
            self.errors += 1
        else:
            self.warnings += 1


class Fatal(Exception):
    pass


def free_values(lines, pos, count, old=None):
    """Free-field read of count values starting at line pos; returns values, next pos.

    A slash ends the values; those not read keep their `old` values."""
    values = []
    while len(values) < count:
        line = lines[pos]
        pos += 1
        for token in re.split(r'[\s,]+', line.strip()):
            if not token:
                continue
            if token == '/':
                return [f32(v) for v in values] + old[len(values):count], pos
            if '*' in token:
                r, v = token.split('*')
                values.extend([float(v)] * int(r))
            else:
                values.append(float(token))
    return [f32(v) for v in values[:count]], pos


class Selvo:
    def __init__(self, report):
        self.r = report
        self.I = self.J = self.K = 0
        self.obs = {}
        self.coef = {}
        self.ncon = 0
        self.rate_type = 0
        self.std = 0
        self.opts = set()
        self.tol = f32(0.001)
        self.maxit = 1000
        self.table_given = self.rates_given = False
        self.fitted = None

    def cells(self):
        for c in range(1, self.I + 1):
            for g in range(1, self.J + 1):
                for d in range(1, self.K + 1):
                    yield c, g, d

    # ---- statements ----
    def table(self, line):
        dims = [0, 0, 0]
        for v in tokens(line, 6):
            for i in range(3):
                if dims[i] == 0:
                    dims[i] = v
                    break
        self.I, self.J, self.K = dims
        self.table_given = True
        if self.K > 10 or self.J > 10 or self.I > 150:
            self.r.block('ERROR', ['  MAXIMUM LEVELS OF DEPENDENT VARIABLE OR NUMBER OF GROUPS CANNOT EXCEED 10.',
                                   '  MAXIMUM LEVELS OF COMPOSITION VARIABLE CANNOT EXCEED 150.'])
            raise Fatal
        if min(dims) < 1:
            self.r.block('ERROR', ['  EACH OF THE THREE TABLE DIMENSIONS MUST BE AT LEAST 1.'])
            raise Fatal

    def rates(self, line):
        self.rates_given = True
        padded = line.ljust(80)[:80] + ' '
        for i in range(6, 81):
            if padded[i - 1] == ' ' and padded[i] != ' ':
                end = i + 2
                while end <= 80 and padded[end - 1] != ' ':
                    end += 1
                if end <= 80:
                    self.rate_type = int(padded[i - 1:min(end - 1, i + 7)].replace(' ', '') or 0)
                    self.std = int(padded[end - 1:min(end + 7, 80)].replace(' ', '') or 0)
                break
        if not 0 <= self.rate_type <= 5:
            self.r.block('ERROR', ['  AN INVALID RATE TYPE WAS SPECIFIED.'])
            raise Fatal
        if self.std < 0 or self.std > self.J:
            self.std = 0
            self.std_warning()

    def std_warning(self):
        self.r.block('WARNING', ['  AN INVALID STANDARD GROUP WAS SELECTED.',
                                 '  PROGRAM WILL ASSUME THAT NO GROUP IS STANDARD.'])

    def options(self, line):
        self.opts = set()
        for ch in line.ljust(80)[7:80]:
            if ch == ' ':
                continue
            if ch in '12345':
                self.opts.add(int(ch))
            else:
                self.r.block('WARNING', ['  AN INVALID OPTION WAS DETECTED.',
                                         '  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED.'])

    # ---- analysis ----
    def execute(self):
        if not self.rates_given:
            self.r.block('ERROR', ['  EXECUTE STATEMENT ENCOUNTERED BEFORE RATES STATEMENT.'])
            raise Fatal
        r = self.r
        if self.std > self.J:
            self.std_warning()
            self.std = 0
        if 3 in self.opts and self.maxit < 1:
            self.maxit = 100
        f = lambda b: integer(1 if b else 0, 3)
        r.add('', ' INPUT DATA HAS: ',
              '     COMPOSITION CATEGORIES............' + integer(self.I, 3),
              '     GROUPS............................' + integer(self.J, 3),
              '     LEVELS OF DEPENDENT VARIABLE......' + integer(self.K, 3), '',
              '  OPTIONS SPECIFIED FOR RUN: (1=YES)',
              '     SUPPRESS FREQUENCIES..............' + f(1 in self.opts),
              '     SUPPRESS TAUS AND LAMBDAS.........' + f(2 in self.opts),
              '     USE FITS FROM NO 3-FACTOR MODEL...' + f(3 in self.opts),
              '     TOLERANCE LEVEL SPECIFIED.........' + fixed(self.tol, 10, 7),
              '     MAX NUMBER OF ITERATIONS..........' + integer(self.maxit, 6),
              '     JACKKNIFE CALCULATION OF VARIANCE.' + f(4 in self.opts),
              '     NUMBER OF CONTRASTS = ............' + integer(self.ncon, 3), '', '')
        work = {}
        for c, g, d in self.cells():
            v = self.obs.get((c, g, d), 0.0)
            work[c, g, d] = v
            if v <= 0:
                if 3 not in self.opts:
                    work[c, g, d] = 0.5
                if 5 not in self.opts:
                    r.add('', ' ZERO FREQUENCY FOR COMP =' + integer(c, 4),
                          ' ' * 20 + ' GROUP =' + integer(g, 4),
                          ' ' * 20 + ' DEP LEVEL = ' + integer(d, 4))
        if self.ncon != 0:
            r.add('', ' GROUP CONTRASTS', '', '',
                  ' GROUP =           1       2       3       4 ...', '  ')
            for k in range(1, self.ncon + 1):
                values = ''.join(fixed(self.coef.get((k, g), 0.0), 8, 4) for g in range(1, self.J + 1))
                # The 1X before no values at all ends the record unwritten.
                r.add('', ' CONTRAST ' + integer(k, 2) + (' ' + values if values else ''))
        totals = {}
        for g in range(1, self.J + 1):
            t = 0.0
            for c in range(1, self.I + 1):
                for d in range(1, self.K + 1):
                    t = f32(t + work[c, g, d])
            totals[g] = t
        rule = ' ' + '-' * 79
        heads = {0: [' UNADJUSTED OR CRUDE RATES'],
                 1: [' PARTIAL CG PURGED RATES', ' STANDARD GROUP = '],
                 2: [' PARTIAL CG AND CGD PURGED RATES', ' STANDARD GROUP='],
                 3: [' MARGINAL CG PURGED RATES', ' STANDARD GROUP = '],
                 4: [' DIRECT STANDARDIZATION', ' STANDARD GROUP = '],
                 5: [' RATES PURGED OF MARGINAL CG AND 3-FACTOR CGD', ' STANDARD GROUP = ']}
        h = heads[self.rate_type]
        r.add('', rule, '', h[0])
        if len(h) > 1:
            r.add(h[1] + integer(self.std, 4))
        r.add('', rule)
        if 3 in self.opts:
            if any(v < 0 for v in work.values()):
                r.block('ERROR', ['  NEGATIVE COUNTS IN TABLE: RATES CANNOT BE COMPUTED FROM NO 3-FACTOR FITS.'])
                raise Fatal
            if self.zero_margin(work):
                r.block('ERROR', ['  ZERO MARGIN IN TABLE: RATES CANNOT BE COMPUTED FROM NO 3-FACTOR FITS.'])
                raise Fatal
            self.fitted = {key: 1.0 for key in work}
            work = self.fit(work, True)
        out = self.adjust(work, True)
        self.rescale(out, totals)
        if 1 not in self.opts:
            r.add('', '', ' CELL FREQUENCIES')
            for g in range(1, self.J + 1):
                r.add('', '', ' GROUP =  ' + integer(g, 4), '',
                      ' DEPENDENT LEVEL =      1         2         3 ...', '')
                for c in range(1, self.I + 1):
                    r.add(' COMP LEVEL ' + integer(c, 3) + ' ' +
                          ''.join(fixed(out[c, g, d], 10, 2) for d in range(1, self.K + 1)))
                r.add('', ' GROUP TOTAL IS = ' + fixed(totals[g], 20, 2))
        rates, logs, cons, lcons = self.rates_and_contrasts(out, totals)
        r.add('', rule, '', '', ' GROUP  DEPENDENT          RATE          LOG-RATE', '')
        for g in range(1, self.J + 1):
            for d in range(1, self.K + 1):
                r.add(' ' + integer(g, 5) + ' ' * 6 + integer(d, 5) + ' ' * 4 + fixed(rates[g, d], 10, 4) +
                      ' ' * 8 + fixed(logs[g, d], 10, 4))
        if self.ncon != 0:
            r.add('', rule, '', '', ' CONTRAST NO.  DEPENDENT          CONTRAST          LOG-CONTRAST', '')
            for k in range(1, self.ncon + 1):
                for d in range(1, self.K + 1):
                    r.add(' ' + integer(k, 9) + ' ' * 5 + integer(d, 9) + fixed(cons[k, d], 18, 4) +
                          fixed(lcons[k, d], 22, 4))
        if 4 in self.opts:
            self.jackknife(work, totals)

    def zero_margin(self, t):
        I, J, K = self.I, self.J, self.K
        if any(sum(t[c, g, d] for c in range(1, I + 1)) <= 0 for g in range(1, J + 1) for d in range(1, K + 1)):
            return True
        if self.rate_type >= 1 and any(sum(t[c, g, d] for d in range(1, K + 1)) <= 0
                                       for c in range(1, I + 1) for g in range(1, J + 1)):
            return True
        if self.rate_type in (1, 2, 5) and any(sum(t[c, g, d] for g in range(1, J + 1)) <= 0
                                               for c in range(1, I + 1) for d in range(1, K + 1)):
            return True
        return False

    def fit(self, t, report, rnd=f32):
        I, J, K = self.I, self.J, self.K
        F = self.fitted
        cg = lambda T: {(c, g): rnd(sum(T[c, g, d] for d in range(1, K + 1)))
                        for c in range(1, I + 1) for g in range(1, J + 1)}
        cd = lambda T: {(c, d): rnd(sum(T[c, g, d] for g in range(1, J + 1)))
                        for c in range(1, I + 1) for d in range(1, K + 1)}
        gd = lambda T: {(g, d): rnd(sum(T[c, g, d] for c in range(1, I + 1)))
                        for g in range(1, J + 1) for d in range(1, K + 1)}
        ocg, ocd, ogd = cg(t), cd(t), gd(t)
        converged, cycles, dev = False, self.maxit, 0.0
        for cycle in range(1, self.maxit + 1):
            m = cg(F)
            for (c, g, d) in F:
                if m[c, g] != 0:
                    F[c, g, d] = rnd(F[c, g, d] * ocg[c, g] / m[c, g])
            m = cd(F)
            for (c, g, d) in F:
                if m[c, d] != 0:
                    F[c, g, d] = rnd(F[c, g, d] * ocd[c, d] / m[c, d])
            m = gd(F)
            for (c, g, d) in F:
                if m[g, d] != 0:
                    F[c, g, d] = rnd(F[c, g, d] * ogd[g, d] / m[g, d])
            m = cg(F)
            s = 0.0
            for c in range(1, I + 1):
                for g in range(1, J + 1):
                    s = rnd(s + abs(ocg[c, g] - m[c, g]))
            dev = rnd(s / (I * J)) if I * J else 0.0
            if self.tol >= dev:
                converged, cycles = True, cycle
                break
        if report:
            n = sabs = pearson = slog = 0.0
            for key in sorted(t, key=lambda k: (k[0], k[1], k[2])):
                o, f = t[key], F[key]
                n = f32(n + o)
                sabs = f32(sabs + abs(o - f))
                if f != 0:
                    pearson = f32(pearson + (o - f) ** 2 / f)
                # Each cell's term, 2 o ln(o/f) plus 2 (f - o), enters the
                # 32-bit sum whole; the second parts add up to 0 exactly.
                term = 0.0
                if o >= f32(0.1) and f != 0:
                    term = 2 * o * math.log(o / f)
                if f != 0:
                    term += 2 * (f - o)
                slog = f32(slog + term)
            df = (I - 1) * (J - 1) * (K - 1)
            self.r.add('', '', ' FIT STATISTICS FOR MODEL OF NO 3-FACTOR INTERACTION:  ',
                       ' PEARSON     =' + fixed(pearson, 20, 5),
                       ' LIKELIHOOD-RATIO=' + fixed(slog, 20, 5),
                       ' INDEX OF DISSIMILARITY=' + fixed(f32(sabs / (2 * n)) if n else 0.0, 12, 6),
                       ' DEGREES OF FREEDOM=' + integer(df, 6),
                       ' ITERATIONS  =' + integer(cycles, 6),
                       ' DEVIATION   = ' + fixed(dev, 10, 7), '', '')
            if not converged:
                self.r.block('WARNING', ['  THE ALGORITHM DID NOT CONVERGE FOR MODEL OF NO 3-FACTOR INTERACTION'])
                self.r.add('', '', '')  # (//) writes three empty records
        return dict(F)

    def taus(self, title, tau):
        self.r.add('', '', title)
        for c in range(1, self.I + 1):
            self.r.add('', ' COMP LEVEL =  ' + integer(c, 3) +
                       ''.join(fixed(tau[c, g], 10, 3) for g in range(1, self.J + 1)))

    def adjust(self, t, taus, rnd=f32):
        """The adjusted table, from the saturated model's effects written as means."""
        I, J, K, s = self.I, self.J, self.K, self.std
        C, G, D = range(1, I + 1), range(1, J + 1), range(1, K + 1)
        typ = self.rate_type
        show = taus and 2 not in self.opts
        if typ == 0:
            return dict(t)
        if typ == 4:
            n = {(c, g): sum(t[c, g, d] for d in D) for c in C for g in G}
            if s == 0:
                b = {g: sum(n[c, g] for c in C) for g in G}
                w = {c: b[1] * sum(n[c, g] / b[g] for g in G) / J for c in C}
            else:
                w = {c: n[c, s] for c in C}
            return {(c, g, d): rnd(t[c, g, d] * w[c] / n[c, g]) for c in C for g in G for d in D}
        L = {key: math.log(v) for key, v in t.items()}
        mean_d = {(c, g): sum(L[c, g, d] for d in D) / K for c in C for g in G}
        mean_g = {(c, d): sum(L[c, g, d] for g in G) / J for c in C for d in D}
        mean_c = {(g, d): sum(L[c, g, d] for c in C) / I for g in G for d in D}
        mean_gd = {c: sum(mean_d[c, g] for g in G) / J for c in C}
        mean_cd = {g: sum(mean_d[c, g] for c in C) / I for g in G}
        mean_cg = {d: sum(mean_g[c, d] for c in C) / I for d in D}
        grand = sum(mean_gd.values()) / I if I else 0.0  # no cells: 0
        if typ == 1:
            if s == 0:
                lam = {(c, g): mean_d[c, g] - mean_cd[g] - mean_gd[c] + grand for c in C for g in G}
            else:
                lam = {(c, g): (mean_d[c, g] - mean_d[c, s]) - (mean_cd[g] - mean_cd[s]) for c in C for g in G}
            tau = {key: rnd(math.exp(rnd(v))) for key, v in lam.items()}
            if show:
                self.taus(' PARTIAL COMPOSITION-GROUP TAUS', tau)
            return {(c, g, d): rnd(t[c, g, d] / tau[c, g]) for c in C for g in G for d in D}
        if typ == 2:
            if s == 0:
                return {(c, g, d): rnd(math.exp(mean_g[c, d] + mean_c[g, d] - mean_cg[d]))
                        for c in C for g in G for d in D}
            return {(c, g, d): rnd(math.exp(L[c, s, d] - (mean_c[s, d] - mean_c[g, d])))
                    for c in C for g in G for d in D}
        # types 3 and 5: the composition-by-group margin's own effect
        V = {(c, g): math.log(rnd(sum(t[c, g, d] for d in D))) for c in C for g in G}
        vc = {c: sum(V[c, g] for g in G) / J for c in C}
        vg = {g: sum(V[c, g] for c in C) / I for g in G}
        vgrand = sum(V.values()) / (I * J) if I * J else 0.0
        if s == 0:
            lam = {(c, g): V[c, g] - vg[g] - vc[c] + vgrand for c in C for g in G}
        else:
            lam = {(c, g): V[c, g] - V[c, s] - (vg[g] - vg[s]) for c in C for g in G}
        tau = {key: rnd(math.exp(rnd(v))) for key, v in lam.items()}
        if show:
            self.taus(' MARGINAL CG TAUS', tau)
        out = {(c, g, d): rnd(t[c, g, d] / tau[c, g]) for c in C for g in G for d in D}
        if typ == 3:
            return out
        for c in C:
            for g in G:
                for d in D:
                    theta = (L[c, g, d] - mean_g[c, d] - mean_c[g, d] - mean_d[c, g]
                             + mean_cg[d] + mean_gd[c] + mean_cd[g] - grand)
                    if s != 0:
                        theta -= (L[c, s, d] - mean_g[c, d] - mean_c[s, d] - mean_d[c, s]
                                  + mean_cg[d] + mean_gd[c] + mean_cd[s] - grand)
                    out[c, g, d] = rnd(out[c, g, d] / math.exp(rnd(theta)))
        return out

    def rescale(self, out, totals, rnd=f32):
        for g in range(1, self.J + 1):
            s = sum(out[c, g, d] for c in range(1, self.I + 1) for d in range(1, self.K + 1))
            f = totals[g] / s
            for c in range(1, self.I + 1):
                for d in range(1, self.K + 1):
                    out[c, g, d] = rnd(out[c, g, d] * f)

    def rates_and_contrasts(self, out, totals, rnd=f32):
        C, G, D = range(1, self.I + 1), range(1, self.J + 1), range(1, self.K + 1)
        for g in G:
            t = 0.0
            for c in C:
                for d in D:
                    t = rnd(t + out[c, g, d])
            totals[g] = t
        rates, logs = {}, {}
        for g in G:
            for d in D:
                q = sum(out[c, g, d] for c in C) / totals[g]
                rates[g, d] = rnd(q)
                logs[g, d] = rnd(math.log(q))
        cons, lcons = {}, {}
        for k in range(1, self.ncon + 1):
            for d in D:
                cons[k, d] = rnd(sum(self.coef.get((k, g), 0.0) * rates[g, d] for g in G))
                lcons[k, d] = rnd(sum(self.coef.get((k, g), 0.0) * logs[g, d] for g in G))
        return rates, logs, cons, lcons

    def jackknife(self, work, totals):
        r = self.r
        r.add('', ' ' + '-' * 79, '', ' JACKKNIFE ESTIMATES OF RATES, LOG-RATES, AND STANDARD DEVIATIONS', '')
        fits = 3 in self.opts
        # The replicates run in binary64 throughout: no rounding to 32 bits.
        wide = lambda x: x
        sums = {}
        W = 0.0
        check = dict(totals)  # the analysis's 32-bit group totals
        totals = {g: v for g, v in totals.items()}
        for (c, g, d) in self.cells():
            o = self.obs.get((c, g, d), 0.0)
            if o < 1.0 or f32(check[g] - 1) <= 0:
                continue
            if fits:
                work = {key: self.obs.get(key, 0.0) for key in work}
            saved = work[c, g, d]
            work[c, g, d] = o - 1
            if fits:
                if self.zero_margin(work):
                    work[c, g, d] = saved
                    continue
            elif work[c, g, d] <= 0:
                work[c, g, d] = 0.5
            totals[g] = totals[g] - 1
            # A start holding a fitted count of 0 (left by a replicate with
            # a zero margin) begins again from 1.0; otherwise it stays warm.
            if fits and any(v <= 0 for v in self.fitted.values()):
                self.fitted = {key: 1.0 for key in self.fitted}
            table = self.fit(work, False, wide) if fits else work
            out = self.adjust(table, False, wide)
            self.rescale(out, totals, wide)
            results = self.rates_and_contrasts(out, totals, wide)
            for which, values in enumerate(results):
                for key, v in values.items():
                    s, q = sums.get((which, key), (0.0, 0.0))
                    sums[which, key] = (s + o * v, q + o * v * v)
            W = W + o
            totals[g] = totals[g] + 1
            work[c, g, d] = saved

        def moments(which, key):
            if W == 0:
                return 0.0, 0.0
            s, q = sums[which, key]
            mean = s / W
            var = (q - mean * mean * W) * (W - 1) / W
            return mean, math.sqrt(max(var, 0.0))

        r.add('', '', ' GROUP  DEPENDENT       RATE    STDDEV RATE     LOG-RATE     STDDEV LOG-RATE', '')
        for g in range(1, self.J + 1):
            for d in range(1, self.K + 1):
                m1, s1 = moments(0, (g, d))
                m2, s2 = moments(1, (g, d))
                r.add(' ' + integer(g, 5) + '  ' + integer(d, 9) + ' ' + fixed(m1, 10, 4, 16) + ' ' * 5 +
                      fixed(s1, 10, 4, 16) + ' ' * 3 + fixed(m2, 10, 4, 16) + ' ' * 10 + fixed(s2, 10, 4, 16))
        if self.ncon != 0:
            r.add('', '', ' JACKKNIFE ESTIMATES OF CONTRASTS, LOG-CONTRASTS, AND STANDARD DEVIATIONS',
                  '', '', ' CON. NO.   DEP     CONTRAST       STDDEV CONTRAST     LOG-CON    STDDEV LOG-CON', '')
            for k in range(1, self.ncon + 1):
                for d in range(1, self.K + 1):
                    m1, s1 = moments(2, (k, d))
                    m2, s2 = moments(3, (k, d))
                    r.add(' ' + integer(k, 8) + '  ' + integer(d, 4) + '   ' + fixed(m1, 10, 4, 16) + ' ' * 12 +
                          fixed(s1, 10, 4, 16) + '  ' + fixed(m2, 10, 4, 16) + ' ' * 8 + fixed(s2, 10, 4, 16))


def tokens(line, first):
    padded = line.ljust(80)[:80] + ' '
    values = []
    i = first
    while i <= 80:
        if padded[i - 1] == ' ' and padded[i] != ' ':
            end = i + 2
            while end <= 80 and padded[end - 1] != ' ':
                end += 1
            if end > 80:
                break
            values.append(int(padded[i - 1:min(end - 1, i + 7)].replace(' ', '') or 0))
            i = end
        else:
            i += 1
    return values


def run(lines):
    r = Report()
    r.add('', '', ' MORDAVIX, VERSION 3.00A', ' RELEASE DATE FOR VERSION 3.00A:  JULY 1988', '', '',
          ' PROG SELVO ANALYSIS MODULE (VERSION 3.00A)', '',
          ' SYSTEM DATE AND TIME:  00-00-0000    00:00:00', '', '', '')
    s = Selvo(r)
    pos = 0
    try:
        while True:
            if pos >= len(lines):
                r.block('ERROR', ['  END-OF-FILE ENCOUNTERED BEFORE FINISH STATEMENT.',
                                  '  INPUT COMMAND FILE MAY BE CORRUPT.',
                                  '  ALSO CHECK ANY FILES REFERENCED BY INPUT COMMAND FILE.'])
                break
            line = lines[pos].ljust(80)[:80]
            pos += 1
            key = line[:3]
            if key == 'FIN':
                break
            elif key == 'EXE':
                s.execute()
            elif key == 'TIT':
                r.add('1' + line[5:80])
            elif key == 'COM':
                r.add('', line[7:80])
            elif key == 'FOR':
                pass  # see DATA
            elif key == 'TOL':
                s.tol = f32(float(line[9:80].replace(' ', '') or 0))
            elif key == 'ITE':
                s.maxit = int(line[10:80].replace(' ', '') or 0)
            elif key == 'TAB':
                s.table(line)
            elif key == 'DAT':
                if not s.table_given:
                    r.block('ERROR', ['  DATA STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT.'])
                    raise Fatal
                order = [(c, g, d) for g in range(1, s.J + 1) for c in range(1, s.I + 1)
                         for d in range(1, s.K + 1)]
                old = [s.obs.get(key, 0.0) for key in order]
                name = line[4:80].strip()
                if name:
                    # A data file whose values stand apart reads alike free-field
                    # and with a format of fields as wide as its columns.
                    with open(name) as f:
                        values, _ = free_values(f.read().splitlines(), 0, len(order), old)
                else:
                    values, pos = free_values(lines, pos, len(order), old)
                n = 0
                for g in range(1, s.J + 1):
                    for c in range(1, s.I + 1):
                        for d in range(1, s.K + 1):
                            s.obs[c, g, d] = values[n]
                            n += 1
            elif key == 'CON':
                s.ncon = int(line[9:80].replace(' ', '') or 0)
                if s.ncon > 10:
                    r.block('ERROR', ['  MAXIMUM NUMBER OF CONTRASTS REQUESTED CANNOT EXCEED 10.'])
                    raise Fatal
                if s.ncon * s.J > 0:
                    values, pos = free_values(lines, pos, s.ncon * s.J)
                    n = 0
                    for k in range(1, s.ncon + 1):
                        for g in range(1, s.J + 1):
                            s.coef[k, g] = values[n]
                            n += 1
            elif key == 'OPT':
                s.options(line)
            elif key == 'RAT':
                s.rates(line)
            else:
                r.block('ERROR', ['  AN UNRECOGNIZED COMMAND WAS FOUND.  ERRONEOUS RESULTS COULD OCCUR.',
                                  '  PLEASE CHECK SPELLING OF ALL COMMANDS.', '  LINE WITH ERROR:',
                                  '  ' + line])
    except Fatal:
        pass
    r.add('', ' ' + '-' * 79, ' PROG SELVO FINISHED ON  00-00-0000  AT  00:00:00', '',
          ' NUMBER OF ERRORS DETECTED = ' + integer(r.errors, 6),
          ' NUMBER OF WARNINGS ISSUED = ' + integer(r.warnings, 6), ' ' + '-' * 79)
    return '\n'.join(r.lines) + '\n'


if __name__ == '__main__':
    with open(sys.argv[1]) as f:
        sys.stdout.write(run(f.read().splitlines()))
