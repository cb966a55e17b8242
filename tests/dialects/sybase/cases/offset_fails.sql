select a from t order by a offset 5 rows
