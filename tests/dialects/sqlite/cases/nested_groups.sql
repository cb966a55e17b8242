select * from ((a join b on 1))
