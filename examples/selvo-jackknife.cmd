TITLE  MARGINAL CG PURGED RATES FROM THE FIT OF NO THREE-FACTOR INTERACTION
COMMENT  Option 3 adjusts the fitted table; option 4 adds jackknife
COMMENT  standard deviations of the rates, log-rates and contrasts.
TABLE 3 2 3
DATA
12 7 5 20 15 9 6 11 14
8 4 6 25 30 10 9 5 12
CONTRASTS 1
1 -1
RATES 3 1
OPTIONS 3 4
EXECUTE
FINISH
