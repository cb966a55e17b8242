select * from a left join b join c on b.y = c.y on a.x = b.x
