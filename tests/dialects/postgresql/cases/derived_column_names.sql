SELECT * FROM (SELECT 1, 2) AS q (a, b)
