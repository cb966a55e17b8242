select binary name from t
