select a from t order by a desc offset 5 rows fetch next 10 rows only
