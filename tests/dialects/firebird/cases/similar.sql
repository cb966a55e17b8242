select * from t where a similar to 'x%' and b not similar to '[a-z]+' escape '\'
