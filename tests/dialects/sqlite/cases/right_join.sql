select * from a right outer join b on a.x = b.x left join c on c.y = b.y
