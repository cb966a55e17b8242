-- entry: logical-expression
a
