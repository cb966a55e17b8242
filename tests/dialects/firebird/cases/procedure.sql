select * from proc(1, 2) p (x, y)
