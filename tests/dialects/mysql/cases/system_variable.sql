select F_Version from t
