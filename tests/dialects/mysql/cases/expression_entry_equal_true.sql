-- entry: expression
a = true
