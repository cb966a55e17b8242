-- entry: logical-expression
-- loose
not in (1, 2)
