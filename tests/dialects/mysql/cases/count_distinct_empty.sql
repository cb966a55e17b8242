select count(distinct), f() from t
