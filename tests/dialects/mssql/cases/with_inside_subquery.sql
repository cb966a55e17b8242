select * from (with c as (select 1 as x) select x from c) d
