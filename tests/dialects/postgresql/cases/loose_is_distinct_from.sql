-- entry: logical-expression
-- loose
IS DISTINCT FROM 5 AND IS NOT DISTINCT FROM 'a' || 'b' AND IS DISTINCT FROM NULL IS TRUE
