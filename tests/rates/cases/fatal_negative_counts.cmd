TITLE  NEGATIVE COUNTS
COMMENT  Without option 3 the negative cells take the 0.5 step.
TABLE 2 2 2
DATA
-1 -1 20 20 5 -1 -1 30
RATES 0
OPTIONS 1
EXECUTE
COMMENT  Under option 3 they would reach the fit, whose margins are positive.
OPTIONS 3
EXECUTE
FINISH
