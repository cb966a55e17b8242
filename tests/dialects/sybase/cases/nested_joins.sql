select * from a left join b inner join c on b.x = c.x on a.y = b.y
