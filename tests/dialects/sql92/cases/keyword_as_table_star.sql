select t.* from t
