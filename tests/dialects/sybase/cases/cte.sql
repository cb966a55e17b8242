with c as (select a from t) select a from c
