select first 5 a from t
