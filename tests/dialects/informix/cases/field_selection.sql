SELECT t.col.fld, f(x).fld, f(x).* , t.rowid, rowid FROM t
