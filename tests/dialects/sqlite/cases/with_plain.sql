with a as (select 1 as x), b(y) as (select x from a) select * from a, b
