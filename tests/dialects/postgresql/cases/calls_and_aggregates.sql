SELECT count(*), foo(*), count(DISTINCT x ORDER BY y), count(ALL x), myfunc(DISTINCT x ORDER BY y), now(), left(s, 2), right(s, 2), string_agg(a, ',' ORDER BY a) FROM t
