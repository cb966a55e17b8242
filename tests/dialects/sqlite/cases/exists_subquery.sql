select * from t where exists (select 1 from u where u.a = t.a) and (select max(b) from u) > 1
