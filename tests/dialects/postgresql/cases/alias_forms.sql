SELECT a AS year, b c, d AS over FROM t
