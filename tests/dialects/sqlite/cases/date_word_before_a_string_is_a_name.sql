select date '2020-01-01', time 'x' from t
