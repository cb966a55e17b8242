select c, t.c, d.t.c from t
