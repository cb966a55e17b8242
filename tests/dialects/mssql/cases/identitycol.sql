select identitycol, t.identitycol, t.rowguidcol from t
