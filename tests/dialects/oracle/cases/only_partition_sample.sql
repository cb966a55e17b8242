select * from only (emp) partition (p1) sample block (10.5) seed (3)
