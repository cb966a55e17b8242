select * from t where a in (select b from u union select c from v)
