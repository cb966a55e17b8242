SELECT (a).b.c, (1, 2, 3), ((SELECT 1)) FROM t
