select percentile_cont(0.5) within group (order by x) over (partition by y) from t
