select a from t for update of t.a, t.b wait 5
