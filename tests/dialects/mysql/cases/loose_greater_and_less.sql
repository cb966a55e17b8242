-- entry: logical-expression
-- loose
> 5 and < 10
