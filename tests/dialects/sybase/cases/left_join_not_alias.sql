select * from a LEFT JOIN b ON a.x = b.x
