-- entry: logical-expression
a = any (1, 2) or b = all (select b from t) or c = all (1, 2) or d > some (select 1 from dual)
