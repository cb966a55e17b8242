select date '2020-01-01', time '10:00', timestamp '2020-01-01 10:00', date 'not a date' from rdb$database
