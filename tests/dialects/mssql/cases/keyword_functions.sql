select left(name, 3), right(name, 2), coalesce(a, b, c), nullif(a, b) from t
