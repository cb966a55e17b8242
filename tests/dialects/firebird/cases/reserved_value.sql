SELECT value FROM t
