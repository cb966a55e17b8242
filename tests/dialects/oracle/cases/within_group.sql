select percentile_cont(0.5) within group (order by a), percentile_disc(0.5) within group (order by a desc), dense_rank(1, 2) within group (order by a, b), xmlagg(x order by y) from t
