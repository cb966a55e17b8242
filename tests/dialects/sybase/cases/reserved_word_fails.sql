select top from t
