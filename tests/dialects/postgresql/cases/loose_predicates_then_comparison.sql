-- entry: logical-expression
-- loose
IN (1) = TRUE AND NOT IN (SELECT a FROM t) BETWEEN 1 AND 2 <> b OR BETWEEN 1 AND 2 > a AND NOT LIKE 'x' = b OR ISNULL = TRUE
