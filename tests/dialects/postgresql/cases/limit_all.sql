select a from t limit all
