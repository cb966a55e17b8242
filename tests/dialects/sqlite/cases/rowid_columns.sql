select rowid, oid, _rowid_, t.rowid, main.t.oid from main.t
