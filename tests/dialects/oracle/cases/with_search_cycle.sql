with q (a, b) as (select 1, 2 from dual) search depth first by a desc nulls last set ord cycle a set cyc to 'Y' default 'N' select * from q
