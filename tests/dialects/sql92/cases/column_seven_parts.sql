select a.b.c.d.e.f.g from t
