SELECT * FROM myfunc(1, 2) AS f, other() g
