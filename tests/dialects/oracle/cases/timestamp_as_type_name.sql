select cast(x as timestamp) from t
