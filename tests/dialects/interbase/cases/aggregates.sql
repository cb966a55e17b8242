select count(*), count(distinct a), sum(all b), avg(c), max(d), min(e) from t
