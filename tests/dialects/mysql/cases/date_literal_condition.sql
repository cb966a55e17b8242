select a from t where d = date '2020-01-01'
