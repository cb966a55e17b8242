select * from a left join b
