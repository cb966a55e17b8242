select * from a inner hash join b on a.x = b.x left merge join c on c.x = b.x
