-- entry: expression
CAST(a AS double precision)
