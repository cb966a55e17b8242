SELECT a FROM t WHERE f(a, b # INT) > 0
