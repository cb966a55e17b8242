SELECT a || b, a ~~ 'x%' = true, a @> b, a ->> 'k', a #>> '{a,b}', a || b IS NULL FROM t
