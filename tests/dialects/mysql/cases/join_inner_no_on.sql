select * from a inner join b
