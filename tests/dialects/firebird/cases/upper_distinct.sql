select upper(distinct a) from t
