select count(*), count(distinct a), count(all a), f(distinct a), f(*), sum(a), std(b) from t
