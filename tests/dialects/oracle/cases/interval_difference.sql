select (d1 - d2) day to second, (a, b), (a) from t
