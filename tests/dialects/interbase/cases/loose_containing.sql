-- entry: logical-expression
-- loose
containing 'x'
