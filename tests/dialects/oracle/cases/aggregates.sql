select count(*), count(distinct a), count(all a), sum(all b), avg(c), stddev(d), upper(distinct e), f(all g) from t
