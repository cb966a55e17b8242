SELECT {d '2020-01-01'}, {fn UPPER(a)}, {call p(1)}, {?= call q}, {guid 'abc'} FROM t
