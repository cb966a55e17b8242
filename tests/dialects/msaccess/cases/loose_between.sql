-- entry: logical-expression
-- loose
BETWEEN 1 AND 2
