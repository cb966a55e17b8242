select count, date, text, year, t.d from t
