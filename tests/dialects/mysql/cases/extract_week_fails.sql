select extract(week from d) from t
