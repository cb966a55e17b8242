select * from a left outer join b on a.x = b.x right join c on c.y = b.y full outer join d on d.z = c.z
