select a from t order by a limit 5
