select * from a join b, c cross join d
