SELECT c.name, o.id FROM customers c CROSS JOIN orders o LEFT JOIN pk2 p ON p.a = o.id
