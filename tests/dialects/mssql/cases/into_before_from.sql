select a, b into #copy from t where a > 1
