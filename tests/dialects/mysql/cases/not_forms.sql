select a from t where not not a and not b like 'x' and c not like 'y'
