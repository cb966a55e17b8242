-- entry: logical-expression
= TRUE
