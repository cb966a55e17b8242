-- entry: logical-expression
-- loose
NOT IN (1, 2)
