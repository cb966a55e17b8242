select count(*), count(distinct a), count_big(*), sum(all b), avg(c), stdevp(d), checksum_agg(e), grouping(a) from t group by a
