select * from (t x) d, (a join b on a.x = b.x) e, u
