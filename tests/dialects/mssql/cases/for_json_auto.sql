select a from t for json auto
