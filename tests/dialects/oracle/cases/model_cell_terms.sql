select * from t model dimension by (d, e) measures (m) rules (m[1, 2] = m[d = 1, 2] + m[cv(d), 2] * s.m[0, 0])
