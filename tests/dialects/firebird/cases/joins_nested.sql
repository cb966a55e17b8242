SELECT a FROM t1 JOIN t2 JOIN t3 ON t2.b = t3.b ON t1.a = t2.a
