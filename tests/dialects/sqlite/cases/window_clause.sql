select sum(a) over w1, rank() over (w2 order by b) from t WINDOW w1 AS (PARTITION BY a ORDER BY b ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW EXCLUDE TIES), w2 AS (w1)
