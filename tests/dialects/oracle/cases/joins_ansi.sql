select * from a join b on a.x = b.x left outer join c on c.y = b.y right join d on d.z = c.z full outer join e on e.q = d.q cross join f
