select * from t where a is true and b is not unknown and c is not false
