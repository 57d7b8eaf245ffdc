TITLE  JACKKNIFE EDGES: RATES NO REPLICATE CHANGES, A FITTED EMPTY CELL
COMMENT  Group 2 holds no whole observation: every replicate leaves its rates
COMMENT  as they are, and their variance, 0, rounds below 0 for some of them.
TABLE 2 2 3
DATA
5 1 8 8 7 8
.3 .8 .1 .5 .6 .6
RATES 0
OPTIONS 1 4
EXECUTE
COMMENT  Under option 3 the replicate of the single observation of group 2,
COMMENT  composition 1, level 2 fits the table with that cell at 0.
TABLE 2 2 2
DATA
10 30 20 20 5 1 40 30
OPTIONS 1 3 4
EXECUTE
FINISH
