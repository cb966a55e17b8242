SELECT * FROM a INNER JOIN b JOIN c ON c.x = b.x LEFT JOIN d ON d.y = c.y ON b.z = a.z
