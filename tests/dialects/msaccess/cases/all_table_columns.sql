SELECT t.*, db.t.* FROM t
