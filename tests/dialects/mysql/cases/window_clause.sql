select sum(x) over w from t window w as (partition by a order by b rows between unbounded preceding and current row) order by 1
