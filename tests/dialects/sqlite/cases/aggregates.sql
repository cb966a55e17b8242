select count(*), count(DISTINCT a), group_concat(a, ','), total(b), avg(all c), sum(distinct d) from t
