select first :n skip (10 + 5) a from t
