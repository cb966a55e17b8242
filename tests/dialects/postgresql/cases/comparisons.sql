SELECT * FROM t WHERE a = b AND a <> b AND a != b AND a < 1 AND a <= 1 AND a > 1 AND a >= 1
