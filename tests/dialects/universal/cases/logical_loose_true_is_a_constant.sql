-- entry: logical-expression
-- loose
a = TRUE
