with c as materialized (select 1), d as (select 2) select * from c, d
