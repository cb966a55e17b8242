select a from t order by a limit 5 for read only
