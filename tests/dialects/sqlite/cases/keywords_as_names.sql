select count, avg, date, time, glob, path, datetime, t, d, ts, fn from t as sum
