select a from t for update of t.a skip locked
