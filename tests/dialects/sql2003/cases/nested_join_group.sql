select * from a join b join c on c1 = 1 on c2 = 2
