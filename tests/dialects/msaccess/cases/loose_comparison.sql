-- entry: logical-expression
-- loose
> 5
