select * from t where a is not distinct from b and c is distinct from d
