select date '2020-01-01', time '10:00', timestamp '2020-01-01 10:00:00', date "2020-01-01",
1 + date '2020-1-1', date 'not a date' from t
