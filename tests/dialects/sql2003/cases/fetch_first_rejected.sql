select a from t order by a fetch first 10 rows only
