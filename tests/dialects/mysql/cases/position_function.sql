select position('a' in s) from t
