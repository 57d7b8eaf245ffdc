TITLE  INDEPENDENCE IN A TWO-BY-TWO TABLE
COMMENT  The counts follow the DATA statement, variable A varying fastest.
TABLE 2 2
DATA
10 14 6 34
MODEL A,B
FINISH
