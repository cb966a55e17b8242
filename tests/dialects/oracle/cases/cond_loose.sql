-- entry: logical-expression
-- loose
not like 'x%'
