select cast(x as unsigned integer) from t
