select * from t where a in (select b from u order by b rows 3)
