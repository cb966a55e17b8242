-- entry: logical-expression
-- loose
> 5 AND NOT LIKE 'a%' OR = TRUE
