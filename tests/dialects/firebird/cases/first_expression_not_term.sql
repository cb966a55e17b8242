select first 1 + 2 a from t
