select a from t for share
