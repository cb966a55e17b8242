select distinct x, count(*) as n from t group by x having count(*) > 1 order by n desc, x
