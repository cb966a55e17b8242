SELECT * FROM a JOIN b ON a.k = b.k RIGHT JOIN c ON c.k = b.k
