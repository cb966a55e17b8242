select iif(a > 1, 'x', 'y'), iif(@p, 1, 2) from t
