select extract(weekday from d), extract(year from d), extract(millisecond from t), extract(timezone_hour from t) from x
