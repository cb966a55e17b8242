SELECT a FROM t WHERE b = 1and c = 2
