SELECT * FROM a JOIN b JOIN c ON b.y = c.y ON a.x = b.x
