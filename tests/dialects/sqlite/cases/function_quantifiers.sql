select f(DISTINCT a), g(ALL b), lower(a), max(a, b), replace(a, 'x', 'y'), char(65), coalesce(a, b) from t
