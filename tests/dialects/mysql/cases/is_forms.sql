select a from t where a is not true and b is false and c is not null
