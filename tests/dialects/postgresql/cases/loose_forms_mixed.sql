-- entry: logical-expression
-- loose
a = 1 AND > 2 OR NOTNULL OR IS NOT TRUE OR IN (1) IN (2)
