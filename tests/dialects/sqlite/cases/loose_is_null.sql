-- entry: logical-expression
-- loose
IS NULL
