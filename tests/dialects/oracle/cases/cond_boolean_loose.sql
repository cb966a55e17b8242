-- entry: logical-expression
-- loose
flag = true
