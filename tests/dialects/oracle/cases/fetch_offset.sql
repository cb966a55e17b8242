select * from t order by a offset 10 rows fetch next 5 rows only
