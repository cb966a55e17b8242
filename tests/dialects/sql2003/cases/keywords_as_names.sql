select count, sum, avg, min, max, k, m, g, t, d, ts, guid, call, fn from t
