select * from t where a containing 'x' and b not containing 'y'
