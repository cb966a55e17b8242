with q (a, b) as (select 1, 2), r as (select * from q) select a from r order by a
