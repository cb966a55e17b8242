-- entry: logical-expression
a NOT LIKE 'x%'
