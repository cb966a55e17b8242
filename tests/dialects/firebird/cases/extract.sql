select extract(week from d), extract(weekday from d), extract(yearday from d) from t
