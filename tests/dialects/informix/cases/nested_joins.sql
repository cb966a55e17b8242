SELECT a FROM t1 JOIN t2 JOIN t3 ON t2.c = t3.c ON t1.c = t2.c
