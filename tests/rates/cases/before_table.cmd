COMMENT  An EXECUTE before any TABLE works on a table of no cells.
RATES 0
CONTRASTS 2
OPTIONS 3 4
EXECUTE
COMMENT  Rate type 5 takes the mean of no logarithms as 0.
RATES 5
EXECUTE
OPTIONS
EXECUTE
FINISH
