select (select max(b) from u) from t
