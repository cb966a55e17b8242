select a, count(*) from t where b > 1 group by a, c having count(*) > 2 order by 2 desc
