-- entry: logical-expression
:p
