select a from t limit (select count(*) from u) / 2 offset ?
