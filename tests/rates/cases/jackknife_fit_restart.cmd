TITLE  JACKKNIFE FITS AFTER A REPLICATE WITH A ZERO MARGIN
COMMENT  Composition 1 holds one observation of level 1: its replicate leaves
COMMENT  fitted counts of 0, and the next replicate's fit starts again from 1.
TABLE 2 2 2
DATA
1 9 20 20 0 5 40 30
RATES 4
OPTIONS 1 3 4
EXECUTE
COMMENT  One dependent level: every fitted count is its cell, and a group whose
COMMENT  cells were all held at 0 would give rates of 0/0.
TABLE 2 2 1
DATA
3 1 1 1
RATES 0
EXECUTE
FINISH
