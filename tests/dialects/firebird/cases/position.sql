select position('a' in b), position('a', b, 3) from t
