select convert(x using utf8), convert(x, char(10)) from t
