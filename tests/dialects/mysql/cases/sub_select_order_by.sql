select a from t where x in (select a from t order by a)
