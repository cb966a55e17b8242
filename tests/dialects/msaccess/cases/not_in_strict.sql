-- entry: expression
NOT IN (1, 2)
