select * from t (nolock)
