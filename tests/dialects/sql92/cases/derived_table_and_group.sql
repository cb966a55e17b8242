select q.a from (select a from t) as q, (a join b on a.x = b.x)
