select sum(value) as value from t
