-- entry: expression
CAST(a AS time(3) with time zone)
