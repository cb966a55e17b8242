-- entry: logical-expression
-- loose
LIKE 'a%'
