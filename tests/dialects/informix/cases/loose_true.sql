-- entry: logical-expression
-- loose
= TRUE
