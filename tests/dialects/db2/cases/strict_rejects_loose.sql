-- entry: logical-expression
> 5
