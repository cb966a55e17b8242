select *, t.*, db.t.* from t
