select -a, +b, ~c, a || b, a % b, a * (b - c) / d from t
