SELECT ?, ?p, :p, @v FROM t
