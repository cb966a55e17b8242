select a from t union select b from u order by 1 limit 2
