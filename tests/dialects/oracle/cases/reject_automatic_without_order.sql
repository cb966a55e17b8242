select * from t model dimension by (d) measures (m) rules automatic (m[1] = 0)
