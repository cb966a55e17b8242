select a from t where not exists (select 1)
