select datediff(day from a to b), datediff(hour, a, b) from t
