select sum(a) FILTER (WHERE a > 0) OVER (PARTITION BY b), count(*) filter (where c) from t
