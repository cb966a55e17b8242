-- entry: logical-expression
-- loose
a = true
