-- entry: logical-expression
-- loose
starting with 'a'
