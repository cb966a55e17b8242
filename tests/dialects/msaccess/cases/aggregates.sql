SELECT Count(*), count(DISTINCT x), Count(ALL x), sum(y), AVG(z), Max(a), min(b), StDev(c), Nz(DISTINCT d), Nz(ALL e) FROM t
