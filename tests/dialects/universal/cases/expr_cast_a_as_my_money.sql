-- entry: expression
CAST(a AS my.money)
