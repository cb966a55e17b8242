select 1_000 from t
