SELECT * FROM t1, (SELECT 1) AS s, f(1, 2) x, main.t2 y, g() AS z
