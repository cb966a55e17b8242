select * from a cross apply (select 1 from dual) x outer apply (select 2 from dual) y
