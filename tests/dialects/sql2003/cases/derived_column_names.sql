select * from (select 1, 2) as q (c, d), (select 3) r
