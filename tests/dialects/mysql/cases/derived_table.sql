select * from (select 1) as d
