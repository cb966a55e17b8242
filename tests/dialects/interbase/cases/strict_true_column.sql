-- entry: logical-expression
x = true
