select date '2020-0101' x from t
