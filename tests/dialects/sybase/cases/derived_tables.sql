select * from (select 1 x) d, (a join b on a.x = b.x)
