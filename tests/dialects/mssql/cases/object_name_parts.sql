select * from srv.db.s.t, db..t2, .s.t3
