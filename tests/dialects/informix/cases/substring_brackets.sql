SELECT col[1,3], t.col[2,4] FROM t
