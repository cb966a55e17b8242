select * from a hash join b on a.x = b.x
