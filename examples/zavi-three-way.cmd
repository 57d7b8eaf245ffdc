TITLE  MODELS OF A TWO-BY-TWO-BY-TWO TABLE
COMMENT  Conditional independence of A and B given C, then no margins at all.
TABLE 2 2 2
DATA
10 14 6 34 8 8 8 40
PRE C A
MODEL AC
 BC
OPTIONS 1
MODEL
FINISH
