SELECT * FROM a INNER JOIN b ON a.x = b.x LEFT OUTER JOIN c ON c.x = a.x RIGHT JOIN d ON d.x = a.x FULL OUTER JOIN e ON e.x = a.x CROSS JOIN f, g
