select 1 as "a]b", x as [c`d], `e]]f`, "nothing", 1 [glob], 2 "do", 3 "returning" from t as "t]1"
