-- entry: logical-expression
-- loose
NOT LIKE 'x%'
