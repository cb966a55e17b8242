select rank() over (partition by d order by s rows between unbounded preceding and current row), sum(x) over (order by y range 3 preceding), count(*) over () from t
