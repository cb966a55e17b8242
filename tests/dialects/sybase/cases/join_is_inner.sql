select * from a join b on a.x = b.x inner join c on c.x = b.x
