-- entry: logical-expression
LIKE 'a%'
