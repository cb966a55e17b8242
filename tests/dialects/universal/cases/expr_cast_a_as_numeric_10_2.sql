-- entry: expression
CAST(a AS numeric(10, 2))
