select date '2001-01-01' + interval '1' day from t
