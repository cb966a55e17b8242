select * from t (readcommitted)
