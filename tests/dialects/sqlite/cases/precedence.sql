select a = b = c, a || b + c, - a * b, a & b + 1, a << 2 | b >> 1, a * b || c, ~ a, !b from t
