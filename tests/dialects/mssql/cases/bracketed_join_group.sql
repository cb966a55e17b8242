select * from (a join b on a.x = b.x) cross join c
