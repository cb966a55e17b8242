select -a || 'x' * 2, a + b * c - d / e from t
