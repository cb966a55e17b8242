-- entry: expression
CAST(a AS interval second(2, 3))
