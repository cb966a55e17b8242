select sum(a) over (order by b rows between unbounded before and current row) from t
