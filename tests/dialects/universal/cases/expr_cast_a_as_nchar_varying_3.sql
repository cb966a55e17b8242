-- entry: expression
CAST(a AS nchar varying(3))
