select * from table(pkg.f(1, 2)) x, table(coll)
