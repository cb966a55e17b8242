select a = b + 1, 'x' = 1, b c, d as e, f 'g' from t
