select left(a, 2), right(a, 3) from t
