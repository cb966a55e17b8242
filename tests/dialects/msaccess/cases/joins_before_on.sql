SELECT * FROM a INNER JOIN b INNER JOIN c ON b.k = c.k ON a.k = b.k
