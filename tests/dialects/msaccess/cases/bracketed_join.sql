SELECT * FROM a INNER JOIN (b LEFT OUTER JOIN c ON b.k = c.k) ON a.k = b.k
