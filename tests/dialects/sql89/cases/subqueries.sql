select * from (select a from t order by a) as d where a in (select b from u) and exists (select 1 from v) and c > all (select c from w)
