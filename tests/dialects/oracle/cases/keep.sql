select max(x) keep (dense_rank last order by d), min(x) keep (dense_rank first order by d) over (partition by g) from t
