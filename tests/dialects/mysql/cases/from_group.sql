select * from (a, b)
