select a || b || c, -x * 2, ~y from t
