SELECT trim(both 'x' from s) FROM t
