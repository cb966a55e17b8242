SELECT * FROM (a INNER JOIN b ON a.k = b.k) x
