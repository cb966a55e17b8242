select * from t model ignore nav unique dimension reference r on (select * from s) dimension by (d) measures (m) dimension by (d) measures (m) rules (m[1] = 0)
