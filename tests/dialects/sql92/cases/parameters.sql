-- entry: expression
? + ?p + :p + @p + ?"p 1"
