select a from t where a || b && c
