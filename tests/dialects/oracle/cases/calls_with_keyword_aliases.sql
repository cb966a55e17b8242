select max(x) keep, sum(y) rank, f(a) model from t keep
