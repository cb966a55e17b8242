select * from srv.db.s.t, db..u, .v
