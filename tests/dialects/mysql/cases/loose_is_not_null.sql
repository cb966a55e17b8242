-- entry: logical-expression
-- loose
is not null
