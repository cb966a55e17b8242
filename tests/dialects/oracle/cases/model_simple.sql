select * from t model dimension by (d) measures (m) rules (m[1] = 0)
