SELECT a OPERATOR(pg_catalog.~~) 'x%', a OPERATOR(~) 'y' FROM t
