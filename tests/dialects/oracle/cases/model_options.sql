select * from t model keep nav unique single reference dimension by (d as dd, e) measures (m mm, n) rules automatic order (update m[d = 1, 2] order by d desc = 0)
