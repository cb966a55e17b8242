SELECT a + ANY(x) * b FROM t
