select * from a inner loop join b on a.x = b.x left outer merge join c on c.y = b.y
