select * from a join b on a.x = b.x left outer join c on 1 = 1 right join d on 1 = 1 full join e on 1 = 1 cross join f, g
