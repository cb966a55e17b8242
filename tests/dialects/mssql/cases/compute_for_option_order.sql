select a, b from t order by a compute sum(b), count(b) by a option (fast 10)
