select a from t where a <> true
