TABLE 2 2
DATA
10 14 6 34
ITERATIONS 0
TOLERANCE 0
OPTIONS 1
MOD A B
MODEL                                                                       B
TABLE 2 2
DATA
4*0
MODEL A,B
FINISH
