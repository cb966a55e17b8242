select * from t where a like 'x%' escape '\' and b not like '_y'
