-- entry: logical-expression
-- loose
between 1 and 5
