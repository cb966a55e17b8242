select * from a join b on x join c on y
