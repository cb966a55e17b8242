select * from t unpivot (v for c in (a, b)) p
