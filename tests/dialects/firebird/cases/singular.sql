select * from t where singular (select 1 from u)
