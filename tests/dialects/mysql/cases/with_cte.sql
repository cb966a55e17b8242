with c as (select 1) select * from c
