select * from table(s.f(1, 'x')) as f, table(g()) g
