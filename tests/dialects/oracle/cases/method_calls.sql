select pkg.fn(1), sch.pkg.fn(2), (a).fn(1), t.c.m() from t
