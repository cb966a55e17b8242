select rank() over (order by a) from t
