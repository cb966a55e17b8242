select "select", name, type, data, length, t.c from t
