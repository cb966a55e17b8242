-- entry: logical-expression
x = TRUE
