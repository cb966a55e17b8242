SELECT {d '2020-01-01'}, {ts '2020-01-01 00:00:00'}, {guid 'abc'}, {fn UCASE(A)}, {call P(1)}, {?= call P(1)}, {call P} FROM T
