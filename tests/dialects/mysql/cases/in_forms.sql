select a from t where x in (select a from t) and y in (1, 2) and z in ((select 1))
