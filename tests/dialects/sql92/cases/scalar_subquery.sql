select (select max(x) from u) as m from t
