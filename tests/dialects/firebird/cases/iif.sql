select iif(a > 1, 2, 3), iif(a, b, c) from t
