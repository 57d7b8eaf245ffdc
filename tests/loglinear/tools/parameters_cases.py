"""The cases of parameters_reference.py: tables, data, options and models."""
from parameters_reference import Case, Model


def counts(n, seed, low=3, spread=29):
    """Deterministic positive counts."""
    out, x = [], seed
    for _ in range(n):
        x = (x * 1103515245 + 12345) % 2147483648
        out.append(low + (x >> 16) % spread)
    return out


def saturated(levels):
    text = ''.join(chr(65 + i) for i in range(len(levels)))
    return Model(text, [list(range(1, len(levels) + 1))], [list(range(1, len(levels) + 1))])


POLY4 = [[3, 1, -1, -3], [1, -1, -1, 1], [1, -3, 3, -1]]

# 40,000,000 counts: rows (A) of 12, 12, 7 and 9 million, columns (B) of 6,
# 6, 12 and 16 million, the expected counts moved by 1915.8 x (1, -1, 0, 0 /
# 0, 1, -1, 0 / 0, 0, 1, -1 / -1, 0, 0, 1) and rounded; A varies fastest.
LARGE_4X4 = [1801916, 1800000, 1050000, 1348084, 1798084, 1801916, 1050000, 1350000,
             3600000, 3598084, 2101916, 2700000, 4800000, 4800000, 2798084, 3601916]

CASES = [
    # The first example: every effect of a 2x2 table with taus.
    Case('parameters_saturated_2x2', [2, 2], [10, 20, 30, 40], '123', [saturated([2, 2])]),
    # The second example: A of three levels completed in rows, AB as rows.
    Case('parameters_saturated_3x2', [3, 2], [10, 20, 40, 20, 20, 10], '12', [saturated([3, 2])]),
    # A 3x3 interaction table: last row and column completed in one
    # variable, the corner in two; with taus and the marginal table.
    Case('parameters_interaction_3x3', [3, 3], [20, 5, 4, 6, 30, 9, 3, 8, 25], '1234',
         [saturated([3, 3])]),
    # Unsaturated AB,AC on 3x2x2: rows of A, B, C, the AB and AC rows
    # (one multi-parameter variable each); BC lies in no margin.
    Case('parameters_unsaturated_3x2x2', [3, 2, 2], counts(12, 7), '123',
         [Model('AB,AC', [[1, 2], [1, 3]], [[1, 2], [1, 3]])]),
    # Four variables: a three-way interaction table completed in three
    # variables, control headings, and a subset with a two-level variable
    # inside an interaction table (ABC shows A by C at B's effect).
    Case('parameters_four_variables', [3, 2, 3, 3], counts(54, 11), '12',
         [Model('ABC,ACD', [[1, 2, 3], [1, 3, 4]], [[1, 2, 3], [1, 3, 4]])]),
    # An 8 by 9 interaction table: two panels of columns (7 and 2), taus.
    Case('parameters_wide_table', [8, 9], counts(72, 5), '123', [saturated([8, 9])]),
    # Seven two-level variables: rows of every subset, six letters with the
    # numbers from column 20, seven letters on a record of their own.
    Case('parameters_seven_two_level', [2] * 7, counts(128, 3), '12', [saturated([2] * 7)]),
    # The equal-probability model: the grand mean only, with and without taus.
    Case('parameters_equal_probability', [3, 2], [4, 8, 6, 10, 2, 6], '123',
         [Model('', [], [[]], equal_prob=True)]),
    # A zero in the fit (a structural zero of the start table).
    Case('parameters_zero_in_fit', [2, 2], [10, 14, 6, 34], '12',
         [Model('A,B', [[1], [2]], [[1], [2]])], start=[1, 1, 1, 0]),
    # A user T matrix on a four-level variable: three contrast rows, no
    # completion; B default-coded; the AB table completed in B only; the
    # second model's marginal table shows A with its four levels again.
    Case('parameters_t_matrix', [4, 3], counts(12, 21), '124',
         [saturated([4, 3]), Model('AB', [[1, 2]], [[1, 2]])],
         design=[('T', 1, [[1, -1, 0, 0], [0.5, 0.5, -1, 0], [1, 1, 1, -3]])]),
    # A contrast variable inside three-way tables: the cells of B by C
    # completed in one and in two variables at every contrast row of A.
    Case('parameters_t_matrix_three_way', [4, 3, 3], counts(36, 45), '12', [saturated([4, 3, 3])],
         design=[('T', 1, [[1, -1, 0, 0], [1, 1, -2, 0], [1, 1, 1, -3]])]),
    # Orthogonal polynomials on a four-level variable crossed with a
    # three-level one, with taus.
    Case('parameters_polynomials', [4, 3], counts(12, 33), '123', [saturated([4, 3])],
         design=[('P', 1, POLY4)]),
    # A one-level variable given a T matrix is default-coded (shown
    # with its one level, effect and standard error 0, no z-score); a
    # contrast row of zeros has no z-score either.
    Case('parameters_undefined_z', [3, 1, 3], counts(9, 19), '123', [saturated([3, 1, 3])],
         design=[('T', 2, []), ('T', 3, [[1, 0, -1], [0, 0, 0]])]),
    # Taus far beyond the 32-bit range (a contrast row with large
    # weights) print as asterisks, in rows and in the tau table, instead of
    # ending the run; the tiny ones print as .000.
    Case('parameters_large_contrast', [3, 3], [20, 10, 10, 5, 15, 30, 12, 9, 6], '123',
         [saturated([3, 3])], design=[('T', 1, [[1000, 0, -1000], [1, -2, 1]])]),
    # A fitted value of 1E-39 (below the normal 32-bit range): its
    # reciprocal is no 32-bit real, so it counts as a zero in the fit
    # instead of ending the run with an overflow; 1E-38 is still estimated.
    Case('parameters_tiny_fit', [2, 2], [1e-39, 1, 1, 1], '12', [saturated([2, 2])]),
    Case('parameters_small_fit', [2, 2], [1e-38, 1, 1, 1], '12', [saturated([2, 2])]),
    # Twenty-one one-level variables: the list of default-coded variables
    # takes two records (20 letters, then the 21st); the independence model
    # prints one row each and no table.
    Case('parameters_long_variable_list', [1] * 21, [7], '12',
         [Model(','.join(chr(65 + i) for i in range(21)), [[i + 1] for i in range(21)],
                [[i + 1] for i in range(21)])]),
    # Sixteen one-level variables, saturated: one row each; no subset of two
    # or more holds a one-level variable, so the report ends after the rows.
    Case('parameters_one_level_saturated', [1] * 16, [5], '12', [saturated([1] * 16)]),
    # Thirty-five one-level variables and the two-level B, with a margin of
    # the first 26 variables: the rows of its 26 variables, nothing else.
    Case('parameters_one_level_wide_margin', [1, 2] + [1] * 34, [4, 9], '12',
         [Model(''.join(chr(65 + i) for i in range(26)), [list(range(1, 27))],
                [list(range(1, 27))])]),
    # The parameter work space (5 columns of 1500 cells) does not fit: the
    # storage block ends the run.
    Case('parameters_storage_failure', [30, 50], [2] * 1500, '12',
         [Model('A,B', [[1], [2]], [[1], [2]])]),
    # With the cell tables: the marginal and parameter sections follow them.
    Case('parameters_after_cell_tables', [3, 2], [10, 14, 6, 34, 8, 20], '234',
         [Model('A,B', [[1], [2]], [[1], [2]])]),
    # One variable: rows of its levels, no table pass.
    Case('parameters_one_variable', [4], [12, 7, 20, 9], '123', [saturated([4])]),
    # Marginal tables: the one-way totals of a redundant margin before the
    # table of A by B; a margin named twice is printed twice.
    Case('marginals_redundant', [2, 3], [10, 14, 6, 34, 8, 20], '14',
         [Model('AB,A', [[1, 2]], [[1, 2], [1]]),
          Model('B,B', [[2]], [[2], [2]])]),
    # Only multiway margins, in the order of the columns, with control
    # headings for a three-way margin.
    Case('marginals_multiway', [2, 3, 2, 2], counts(24, 9), '14',
         [Model('AB,BC', [[1, 2], [2, 3]], [[1, 2], [2, 3]]),
          Model('ABC,D', [[1, 2, 3], [4]], [[1, 2, 3], [4]])]),
    # A column variable of fourteen levels: two panels of seven and the
    # totals panel; and one-way margins only.
    Case('marginals_totals_panel', [3, 14], counts(42, 13), '14',
         [Model('AB', [[1, 2]], [[1, 2]]), Model('A,B', [[1], [2]], [[1], [2]])]),
    # Totals of 10,000,000 or more do not fit F10.2: ten asterisks in the
    # one-way totals (B level 1, from the redundant margin B).
    Case('marginals_large_totals', [2, 2], [6000000, 5000000, 1, 2], '14',
         [Model('AB,B', [[1, 2]], [[1, 2], [2]])]),
    # The marginal work space (3400 cells) does not fit.
    Case('marginals_storage_failure', [34, 100], [1] * 3400, '14',
         [Model('A,B', [[1], [2]], [[1], [2]])]),
    # One variable (no second margin row is read) and the
    # equal-probability model (the opening records only).
    Case('marginals_one_variable', [3], [5, 9, 13], '14',
         [Model('A', [[1]], [[1]]), Model('', [], [[]], equal_prob=True)]),

    # The likelihood-ratio chi-square of a fit whose 32-bit fitted total is
    # off the observed total: a one-way model of 2 x 30 x 30 cells that does
    # not converge (the statistic is .0329, X2 .0333) ...
    Case('likelihood_ratio_one_way', [2, 30, 30], [30] * 1799 + [31], '1',
         [Model('A', [[1]], [[1]])]),
    # ... and independence in a 4 x 4 table of 40,000,000 counts (13.937).
    Case('likelihood_ratio_large_counts', [4, 4], LARGE_4X4, '', [Model('A,B', [[1], [2]], [[1], [2]])]),
    # A START whose data line supplies no value, after a first model: the
    # start values are 1.0 and the second model fits from them.
    Case('start_without_values', [2, 2], [10, 14, 6, 34], '',
         [Model('A,B', [[1], [2]], [[1], [2]]), Model('A,B', [[1], [2]], [[1], [2]])],
         start=[1.0] * 4, start_at=1, start_text='/'),
]
