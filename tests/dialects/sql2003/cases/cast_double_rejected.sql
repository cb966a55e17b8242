-- entry: expression
cast(a as double)
