select x.a from (select a from t order by a offset 2 rows fetch next 3 rows only) x where x.a in (select b from u order by b fetch first 1 row only)
