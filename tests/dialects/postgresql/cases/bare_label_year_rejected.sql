SELECT a year FROM t
