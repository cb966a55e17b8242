select a from t where x = any (select a from t) and y > all (select b from u) and z = some (select c from v)
