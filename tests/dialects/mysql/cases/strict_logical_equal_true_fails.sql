-- entry: logical-expression
a = true
