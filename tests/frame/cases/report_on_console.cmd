COMMENT on the console
FINISH
