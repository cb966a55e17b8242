select * from (select a from t order by a offset 0 rows) d
