;;with c (x) as (select 1 as x), d as (select x from c) select x from d;
go
