-- entry: logical-expression
a = TRUE
