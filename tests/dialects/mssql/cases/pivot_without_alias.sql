select * from t pivot (sum(v) for c in ([a], [b]))
