-- entry: logical-expression
NOT a = b AND c OR d AND NOT e OR x IN (1) NOT IN (2) BETWEEN 1 AND 2 LIKE 'a'
