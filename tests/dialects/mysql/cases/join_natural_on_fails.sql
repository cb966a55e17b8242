select * from a natural join b on x
