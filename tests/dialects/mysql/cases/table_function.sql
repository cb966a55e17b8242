select * from f(1, 2) x
