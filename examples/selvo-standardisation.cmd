TITLE  CRUDE, PURGED AND DIRECTLY STANDARDISED RATES
COMMENT  Composition by group by level; the data come group by group, a row
COMMENT  of level counts for each composition category.
TABLE 2 2 2
DATA
10 30 20 20
5 5 40 30
CONTRASTS 1
1 -1
RATES 0
EXECUTE
RATES 4
EXECUTE
RATES 4 1
EXECUTE
RATES 1 1
EXECUTE
FINISH
