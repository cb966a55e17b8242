SELECT EXTRACT(MILLISECONDS FROM t), EXTRACT(EPOCH FROM t), EXTRACT(year FROM t), char_length(s), octet_length(s), POSITION('b' IN 'abc') FROM t
