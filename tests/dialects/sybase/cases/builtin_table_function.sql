select * from @@ sp_x(1, 2) y
