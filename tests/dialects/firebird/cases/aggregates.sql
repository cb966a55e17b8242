select count(*), count(distinct a), list(b), list(distinct c, ';'), sum(all d) from t
