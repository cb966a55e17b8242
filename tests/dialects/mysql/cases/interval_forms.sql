select d + interval 1 day, d - interval '1:30' hour_minute from t
