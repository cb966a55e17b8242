select select from t
