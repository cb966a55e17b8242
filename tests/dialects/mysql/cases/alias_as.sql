select a as b, a b from t
