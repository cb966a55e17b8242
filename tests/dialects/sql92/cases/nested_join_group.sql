select * from a join b join c on c.x = b.x on b.y = a.y
