select * from a.b.c.d.e
