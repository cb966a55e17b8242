select * from t fetch first 1 row only
