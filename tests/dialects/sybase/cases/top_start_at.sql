select top 10 start at 5 a from t
