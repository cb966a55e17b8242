select * from t where a > all (select b from u) or a = some (select c from v) or a <> any (select d from w)
