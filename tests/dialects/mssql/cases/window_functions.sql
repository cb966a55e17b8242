select row_number() over (partition by a, b order by c rows between unbounded preceding and current row), sum(x) over (rows 2 preceding), rank() over () from t
