TABLE 2
DATA no_such_data.txt
FINISH
