-- entry: logical-expression
a is not nan and b is empty and c is not of type (only t1, t2) and d not like 'x%' escape '\' and e not between 1 and 2 and f in (select b from t) and g in (1, 2) and h in (1) and i in 1 and not j like 'y' and exists (select 1 from dual) and regexp_like(k, '^a')
