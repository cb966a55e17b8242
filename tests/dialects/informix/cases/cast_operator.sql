SELECT (x)::INTEGER, x ::integer, (a)::varchar(20) FROM t
