select first a from t order by a
