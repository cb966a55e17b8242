-- entry: logical-expression
-- loose
not = 5
