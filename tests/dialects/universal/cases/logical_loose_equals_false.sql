-- entry: logical-expression
-- loose
= false
