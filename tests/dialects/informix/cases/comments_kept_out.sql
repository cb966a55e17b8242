/* lead */ SELECT a -- tail
FROM t {x}
