SELECT * FROM (SELECT a FROM t) q, (a JOIN b ON x = y), f(1, 2) AS g
