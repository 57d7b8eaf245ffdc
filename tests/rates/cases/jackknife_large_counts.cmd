TITLE  JACKKNIFE OF TABLES OF MILLIONS OF OBSERVATIONS
COMMENT  Admissions by department, sex and outcome, every count times 1000:
COMMENT  a replicate moves a rate by about 1E-7 of itself.
TABLE 6 2 2
DATA
512000 313000 353000 207000 120000 205000 138000 279000 53000 138000 22000 351000
89000 19000 17000 8000 202000 391000 131000 244000 94000 299000 24000 317000
RATES 2
OPTIONS 4 1
EXECUTE
COMMENT  The same table fitted by the model of no three-factor interaction,
COMMENT  whose replicates refit it; the likelihood ratio of the fit of
COMMENT  counts in the millions.
RATES 5 1
CONTRASTS 1
1 -1
OPTIONS 3 4 1 2
EXECUTE
COMMENT  One group of 241 and 12.4: the two levels' deviations are equal.
TABLE 1 1 2
DATA
241 12.4
RATES 0
OPTIONS 4 1
EXECUTE
FINISH
