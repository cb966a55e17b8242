with a as materialized (select 1), b(x) as not materialized (select 2) select * from a, b
