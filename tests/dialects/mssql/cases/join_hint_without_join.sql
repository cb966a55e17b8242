select * from a loop b
