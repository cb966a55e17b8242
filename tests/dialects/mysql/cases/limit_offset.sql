select a from t limit 10 offset 20
