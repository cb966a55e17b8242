-- entry: logical-expression
NOT LIKE 'a%'
