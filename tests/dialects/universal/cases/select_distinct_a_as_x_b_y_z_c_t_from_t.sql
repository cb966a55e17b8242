SELECT DISTINCT a AS x, b y, z = c, t.*, * FROM t
