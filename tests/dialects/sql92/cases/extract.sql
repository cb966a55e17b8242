-- entry: expression
extract(year from d) + extract(timezone_hour, t) + extract(second from t)
