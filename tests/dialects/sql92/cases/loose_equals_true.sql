-- entry: logical-expression
-- loose
x = TRUE
