SELECT {d '2020-01-01'}, {guid '00000000-0000-0000-0000-000000000000'}, {?= call p(1)}, {call p}, {fn ucase(x)} FROM t
