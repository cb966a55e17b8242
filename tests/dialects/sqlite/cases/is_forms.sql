select * from t where x IS NULL and y IS NOT 5 and z is not null and u is v and w ISNULL and q NOTNULL
