select * from a natural left outer join b
