SELECT * FROM a, b CROSS JOIN c JOIN d ON a.x = d.x INNER JOIN e ON e.y = d.y LEFT OUTER JOIN f ON f.z = e.z RIGHT JOIN g ON g.w = f.w FULL JOIN h ON true
