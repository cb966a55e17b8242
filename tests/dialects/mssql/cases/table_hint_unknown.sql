select * from t with (fastest)
