SELECT (a, b) OVERLAPS (c, d) FROM t
