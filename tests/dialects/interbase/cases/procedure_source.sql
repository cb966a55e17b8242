SELECT * FROM proc(1, 2) p
