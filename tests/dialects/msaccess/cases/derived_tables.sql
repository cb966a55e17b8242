SELECT x.a, y.a FROM (SELECT a FROM t) AS x, (SELECT a FROM u) y
