select json from t
