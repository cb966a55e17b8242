select max(x) keep (dense_rank last order by d) over () from t
