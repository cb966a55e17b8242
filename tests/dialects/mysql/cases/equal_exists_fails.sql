select a from t where a = exists (select 1)
