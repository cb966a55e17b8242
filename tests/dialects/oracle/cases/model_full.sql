select * from t model return updated rows main mm partition by (p) x dimension by (d) measures (m) rules upsert all sequential order iterate (3) until (m[1] > 5) (m[1] = 1, m[2] = m[1] + 1)
