select translate(a using nchar_cs), translate(a, 'x', 'y'), trim(both 'x' from a), trim(from a), trim(a), extract(year from d), extract(timezone_hour from d) from t
