select left(s, 2), right(s, 1), char(65), replace(s, 'a', 'b') from t
