-- entry: logical-expression
-- loose
> 5 AND IS NULL AND NOTNULL AND ISNULL AND IN (1, 2) AND NOT IN (1) AND BETWEEN 1 AND 2 AND NOT LIKE 'a%' AND ILIKE 'a%' AND NOT ILIKE 'b%'
