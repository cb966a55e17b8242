-- entry: logical-expression
-- loose
= true
