-- entry: expression
CAST(a AS interval year(2) to month)
