SELECT * FROM TABLE_FUNC(1, 2) f, other() g
