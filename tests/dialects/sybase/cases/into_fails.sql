select a into b from t
