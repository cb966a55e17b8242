select d.c from (select 1 as a) d (c)
