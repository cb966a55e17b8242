select * from a cross join b on x
