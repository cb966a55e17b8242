select (a, b) = (1, 'x'), (a, b) < (c, d) from t where (a, b) in ((1, 2), (3, 4)) or (a, b) not in (select c, d from u) or (a, 1) = (select c, d from u)
