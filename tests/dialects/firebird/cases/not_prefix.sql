select * from t where not a like b
