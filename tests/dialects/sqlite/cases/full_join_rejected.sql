select * from a full join b on a.x = b.x
