SELECT a x, b AS y, c 'z', d = e + 1 FROM t
