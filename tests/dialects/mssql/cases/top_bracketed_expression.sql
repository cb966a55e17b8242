select top (@n) a from t
