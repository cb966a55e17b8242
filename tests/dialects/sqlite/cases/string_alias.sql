SELECT a AS 'x', b 'y', c z, d AS [w] FROM t
