select * from a natural join b natural inner join c natural left outer join d natural right join e
