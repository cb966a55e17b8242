select cursor(select a from t) from dual
