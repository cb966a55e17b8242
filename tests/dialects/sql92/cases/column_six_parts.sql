select a.b.c.d.e.f from t
