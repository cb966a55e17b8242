-- entry: logical-expression
flag = true
