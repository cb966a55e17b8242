SELECT x IN (1) NOT IN (2) IN (3), x IN (SELECT y FROM u), x NOT IN (1, 2) FROM t
