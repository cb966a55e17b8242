select count(), max(), f() from t
