select * from t where a between 1 and 2 and b not between c and d + 1
