TITLE  FIRST TITLE
COMMENT text of a comment

tab 2 3
 TAB 2 3
XYZabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijklmnopqRSTUV
FORXYZ (F5.0) IS A FORMAT
FINISH THE RUN
NEVER READ
