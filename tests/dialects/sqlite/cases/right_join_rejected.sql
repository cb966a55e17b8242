select * from a right join b on a.x = b.x
