select transaction tr distinct a from t
