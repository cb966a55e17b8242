select a from t where a is true or b is not unknown or c is not null
