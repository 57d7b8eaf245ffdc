#!/usr/bin/env python3
"""Parameters of cases/design_start_parameters: one three-level variable A with
a T matrix given by DESIGN before START, fitted by its saturated model.

The start values 1 2 4 scale exactly onto the counts 8 16 32, so the fitted
values are the counts.  The grand mean is the mean of ln f; contrast row s
gives the effect sum T(s,i) ln f(i) with variance sum T(s,i)^2 / f(i).
Prints each row as (16X,I3,2X,3F10.3) would.
"""
from math import log, sqrt

counts = [8.0, 16.0, 32.0]
rows = [[1.0, -1.0, 0.0], [0.5, 0.5, -1.0]]

logs = [log(f) for f in counts]
print(f"grand mean {sum(logs) / len(logs):10.3f}")
for level, row in enumerate(rows, start=1):
    effect = sum(t * x for t, x in zip(row, logs))
    error = sqrt(sum(t * t / f for t, f in zip(row, counts)))
    print(f"{'':16}{level:3d}{'':2}{effect:10.3f}{error:10.3f}{effect / error:10.3f}")
