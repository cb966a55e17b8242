select * from (select a from t order by a limit 5) as s where a in (select b from u limit 3)
