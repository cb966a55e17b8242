-- entry: logical-expression
a not like b escape '\'
