select * from t where singular (select * from u where u.a = t.a)
