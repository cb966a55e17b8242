select * from t model dimension by (d) measures (m) rules ()
