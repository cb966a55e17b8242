select a from t where a > all (select b from u) and a = some (select b from u) and a < any (select c from v)
