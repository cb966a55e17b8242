select * from a straight_join b
