select a, count(*) from t where a > 1 group by a, b having count(*) > 1 order by a asc, 2 desc
