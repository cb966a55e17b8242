select * from t where a starting 'x' and b not starting with 'y'
