select a from t where a like '%x' escape '!' and b not between 1 and 2 and c is not null and not d in (1, 2)
