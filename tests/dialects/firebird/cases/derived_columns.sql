select q.x from (select a, b from t) q (x, y)
