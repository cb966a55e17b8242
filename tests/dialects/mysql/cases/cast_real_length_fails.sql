select cast(x as char(10.5)) from t
