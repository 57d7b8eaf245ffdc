TITLE  FITS OF NO THREE-FACTOR INTERACTION WITH ZERO MARGINS
COMMENT  Composition 1 of group 1 is empty: its fitted cells are 0 from the
COMMENT  first cycle on and add nothing to the chi-squares; crude rates need
COMMENT  no composition-by-group margin.
TABLE 2 2 2
DATA
0 0 20 20 5 5 40 30
RATES 0
OPTIONS 3
EXECUTE
COMMENT  Composition 1 has no observation at level 2: direct standardisation
COMMENT  needs no composition-by-level margin.
DATA
10 0 20 20 5 0 40 30
RATES 4 2
EXECUTE
FINISH
