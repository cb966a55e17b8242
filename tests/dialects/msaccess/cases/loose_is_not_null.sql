-- entry: logical-expression
-- loose
IS NOT NULL
