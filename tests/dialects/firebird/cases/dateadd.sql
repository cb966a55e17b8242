select dateadd(day, 1, d), dateadd(1 day to d), dateadd(-2 week to d) from t
