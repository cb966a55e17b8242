with c (a) as (select a from t) select a from c
