-- entry: logical-expression
-- loose
NOT LIKE 'a%'
