select * from t where x is distinct from y and y is not distinct from null and z not null and not w not null
