select a from t / x
