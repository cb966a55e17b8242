select a from t where x > 1 plan (t natural) order by a
