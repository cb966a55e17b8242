select count(*), count(distinct a), sum(all b), avg(c), min(d), max(e), f(distinct g) from t group by h having count(*) > 1
