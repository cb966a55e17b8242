select * from a natural left outer join b natural right join c natural full join d natural inner join e
