select * from s unpivot exclude nulls ((x, y) for z in ((a, b) as ('A', 'B'), c as 'C'))
