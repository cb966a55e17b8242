SELECT * FROM a JOIN b ON a.x = b.x INNER JOIN c ON c.y = b.y LEFT JOIN d ON d.z = c.z LEFT OUTER JOIN e ON 1 CROSS JOIN f, g
