select * from t where (a, b) = (1, 2) and (a, b, c) in (select 1, 2, 3) and (a, b) > (c, d) and ((a, b)) is not (1, 2)
