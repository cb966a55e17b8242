select * from t where (a, b) overlaps (date '2020-01-01', interval '1' day)
