SELECT * FROM (SELECT id FROM customers ORDER BY id fetch first row only) t WHERE id IN (SELECT id FROM orders offset ? rows)
