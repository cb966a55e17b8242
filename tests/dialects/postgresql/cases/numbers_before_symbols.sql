SELECT 1 +2, 1.5, .5, 1e5, 1.e5, a[1:2], 3::int, 7 % 2 FROM t
