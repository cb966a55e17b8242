select * from t where @flag
