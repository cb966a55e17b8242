-- entry: logical-expression
-- loose
not like 'a%'
