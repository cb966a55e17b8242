-- entry: expression
a AND NOT
