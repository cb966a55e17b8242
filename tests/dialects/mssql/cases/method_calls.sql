select geography::Point(1, 2, 4326), (f(x)).Method(1), x.Method(2), [shape].STArea() from t
