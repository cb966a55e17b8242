select * from t where exists (select 1 from u) and x in (1, 2) and y not in (select b from u) and z between 1 and 2 and w is not null
