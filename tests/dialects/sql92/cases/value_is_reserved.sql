select value from t
