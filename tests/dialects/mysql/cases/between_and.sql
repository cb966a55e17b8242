select a from t where x between 1 and 2 and y = 3
