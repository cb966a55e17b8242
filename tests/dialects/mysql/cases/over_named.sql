select sum(x) over w from t window w as (order by a)
