SELECT * FROM t NATURAL JOIN u natural inner join v Natural Left Join w NATURAL RIGHT OUTER JOIN x natural full join y
