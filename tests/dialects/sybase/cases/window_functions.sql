select sum(x) over (partition by a, b order by c desc), rank() over (order by d) from t
