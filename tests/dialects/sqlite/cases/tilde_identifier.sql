select ~x, ~ x from t
