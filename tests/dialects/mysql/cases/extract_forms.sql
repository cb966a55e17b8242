select extract(year from d), extract(timezone_hour from d) from t
