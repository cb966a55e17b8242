select db..t.c, s.t.c, srv.db.s.t.c, t.identitycol from db..t
