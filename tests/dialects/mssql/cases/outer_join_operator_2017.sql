select * from a, b where a.x *= b.x
