select * from t use index (i)
