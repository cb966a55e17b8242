select count(), max(), f(), count(*) from t
