-- entry: logical-expression
-- loose
not containing 'x'
